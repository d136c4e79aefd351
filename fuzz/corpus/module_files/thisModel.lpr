nInputName = 
2
inputName = 
table
loop
isCheck = 
True
False
corInput/OutputName = 
table
result
loop

ruisekiResult = 
False
