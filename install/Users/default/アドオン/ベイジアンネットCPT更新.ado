AddOn
64
-
ベイジアンネットCPT更新
-
CVModule.clsKBXIUpdateCPT
