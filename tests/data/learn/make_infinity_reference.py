#!/usr/bin/python3
"""Writes infinity_reference.csv: scikit-learn's figures on the iris rows it
accepts when every tenth row (rows 3, 13, ..., 143) holds an infinity in
petal_length (scikit-learn refuses the whole table; the workbench leaves
those rows out as missing).  Columns are standardised to mean 0 and
population deviation 1 on the accepted rows, as the workbench does.  Each
line: the method, the figure ("accuracy" on the accepted training rows, or
"adjusted_rand" against the species) and its value.  Run from this folder;
the test reads the file and needs no Python."""
import csv

import numpy as np
from sklearn.cluster import Birch, KMeans
from sklearn.metrics import adjusted_rand_score
from sklearn.neighbors import KNeighborsClassifier
from sklearn.neural_network import MLPClassifier
from sklearn.preprocessing import StandardScaler
from sklearn.svm import SVC
from sklearn.tree import DecisionTreeClassifier

rows = list(csv.reader(open("iris.csv")))[1:]
x = np.array([[float(v) for v in r[:4]] for r in rows])
y = np.array([r[4] for r in rows])
x[3::10, 2] = np.inf
for table in (x, -x):
    try:
        KNeighborsClassifier().fit(table, y)
        raise SystemExit("scikit-learn took an infinity")
    except ValueError:
        pass  # refused, as expected
accepted = np.isfinite(x).all(axis=1)
xa, ya = x[accepted], y[accepted]
z = StandardScaler().fit_transform(xa)

figures = [
    ("knn", "accuracy", KNeighborsClassifier(n_neighbors=5).fit(z, ya).score(z, ya)),
    ("svm", "accuracy", SVC(kernel="rbf", gamma=0.5, C=1).fit(z, ya).score(z, ya)),
    ("nnet", "accuracy", MLPClassifier(hidden_layer_sizes=(3,), solver="lbfgs", alpha=0.01, max_iter=300,
                                       random_state=1).fit(z, ya).score(z, ya)),
    ("tree", "accuracy", DecisionTreeClassifier(max_depth=3, random_state=0).fit(xa, ya).score(xa, ya)),
    ("kmeans", "adjusted_rand",
     adjusted_rand_score(ya, KMeans(n_clusters=3, n_init=10, random_state=0).fit_predict(xa))),
    ("birch", "adjusted_rand",
     adjusted_rand_score(ya, Birch(threshold=0.5, n_clusters=3).fit_predict(z))),
]
with open("infinity_reference.csv", "w", newline="") as out:
    w = csv.writer(out, lineterminator="\n")
    w.writerow(["method", "figure", "value"])
    for method, figure, value in figures:
        w.writerow([method, figure, "%.4f" % value])
