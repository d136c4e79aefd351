KNN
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
k	3
distance	Euclid
rows	4	4
-1	1	0	1	0	1
1	-1	1	0	1	1
1	1	0	1	1	1
-1	-1	1	0	0	2
