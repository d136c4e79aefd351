SVM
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
libsvm
svm_type c_svc
kernel_type linear
nr_class 2
total_sv 2
rho 0
label 0 1
nr_sv 1 1
SV
1 1:-1 2:1 3:0 4:1
-1 1:1 2:-1 3:1 4:0
