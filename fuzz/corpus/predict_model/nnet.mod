NeuralNetwork
target	1	go
classes	2
yes
no
inputs	3
column	3	5	4	0	x
column	3	5	4	0	y
column	1	0	1	2	z
blue
red
network	4	2	2
objective	Softmax-Multinomial
decay	0.001
weights	16
-0.8
-0.7000000000000001
-0.6000000000000001
-0.5
-0.4
-0.30000000000000004
-0.2
-0.1
0.0
0.1
0.2
0.30000000000000004
0.4
0.5
0.6000000000000001
0.7000000000000001
