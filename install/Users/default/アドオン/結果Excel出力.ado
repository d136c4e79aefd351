AddOn
64
-
結果Excel出力
-
ZeltoExcel.clsStart
