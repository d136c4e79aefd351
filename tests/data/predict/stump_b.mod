DecisionTree
target	1	go
classes	yes	no
nodes	3
1	0			5,5
2	1	y	<= 5	0,5
3	1	y	> 5	5,0
