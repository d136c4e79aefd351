AddOn
64
-
Sabrelデータ
-
ZeltoDat.clsStart
