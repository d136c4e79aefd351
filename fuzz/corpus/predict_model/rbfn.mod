RBFN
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
units	2	4
coefficient	1
centres	8
-1
1
0
1
1
-1
1
0
widths	2
1
1.5
network	2	0	2
objective	Softmax-Multinomial
decay	0
weights	6
0.5
-1
1
-0.5
1
-1
