AddOn
64
-
ピボットテーブル作成
-
SheetBridge.clsPivotStart
