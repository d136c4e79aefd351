AddOn
64
-
Sabrelモデル
-
ZeltoSbm.clsStart
