DecisionTree
target	1	species
classes	Iris-setosa	Iris-versicolor	Iris-virginica
nodes	5
1	0			50,50,50
2	1	petal_length	<= 2.45	50,0,0
3	1	petal_length	> 2.45	0,50,50
4	3	petal_width	<= 1.75	0,49,5
5	3	petal_width	> 1.75	0,1,45
