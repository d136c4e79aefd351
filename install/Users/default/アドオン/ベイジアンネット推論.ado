AddOn
64
-
ベイジアンネット推論
-
CVModule.clsKBXIInference
