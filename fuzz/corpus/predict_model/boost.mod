Boosting
0.5	stump_a.mod
0.3	stump_b.mod
0.2	stump_c.mod
