AddOn
64
-
Excel
-
SheetBridge.clsStart
