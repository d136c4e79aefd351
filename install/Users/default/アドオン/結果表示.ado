AddOn
64
-
結果表示
-
ZeltoDisplay.clsStart
