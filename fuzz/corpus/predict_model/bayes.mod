NaiveBayes
target	go
smoothing	1
classes	yes	no
priors	3	2
category	z	2
red	2	1
blue	1	1
number	x
mean	2	7
sd	1	1.5
