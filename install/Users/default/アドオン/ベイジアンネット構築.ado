AddOn
64
-
ベイジアンネット構築
-
CVModule.clsKBXILearning
