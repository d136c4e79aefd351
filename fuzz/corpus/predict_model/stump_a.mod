DecisionTree
target	1	go
classes	yes	no
nodes	3
1	0			5,5
2	1	x	<= 5	5,0
3	1	x	> 5	0,5
