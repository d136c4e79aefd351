##SQL
function=SQL
key=3
icon_name=SQL
memo=
SQL=
$$$start
SELECT *
FROM sales
  WHERE id > 1
$$$end
max_memory=100
DB接続文字列=DSN=kbxlite;UID=***;PWD=***
