#!/usr/bin/python3
"""The installed road test's reference figures, from scikit-learn.

The road filters 乳腺診断.csv to 面積 < 1500 (555 rows), divides it 7 : 3 with
the seed 7 (389 learning rows, 166 test rows) and learns with the dialogs'
defaults: a decision tree on the ten measurements (depth 5, at least 5 rows a
leaf), a linear SVM (C = 1) and a kNN (k = 5, Manhattan distance) on all eleven
numeric columns, standardised with the learning rows' mean and (population)
standard deviation.  This prints each model's right predictions on the test
part, the figures the test stores.  Run with Debian's /usr/bin/python3
(python3-sklearn).
"""
import csv
from pathlib import Path

import numpy as np
from sklearn.neighbors import KNeighborsClassifier
from sklearn.svm import SVC
from sklearn.tree import DecisionTreeClassifier

rows = list(csv.reader(open(Path(__file__).with_name("乳腺診断.csv"), encoding="utf-8")))[1:]
rows = [r for r in rows if float(r[4]) < 1500]

# The division: the C library's generator (rand of the Windows run-time),
# seeded with 7; exactly round(R x 7/10) rows are drawn for the learning part.
state = 7


def rand():
    global state
    state = (state * 214013 + 2531011) & 0xFFFFFFFF
    return (state >> 16) & 0x7FFF


n = len(rows)
k = int(np.floor(n * 0.7 + 0.5))
draw_chosen = k < n - k
j, drawn = (k, 1) if draw_chosen else (n - k, 0)
flags = [0 if draw_chosen else 1] * n
for i in range(n - j, n):
    r = int(rand() * float(n) / 0x7FFF) % (i + 1)
    if flags[r] == drawn:
        flags[i] = drawn
    else:
        flags[r] = drawn
learn = [r for r, f in zip(rows, flags) if f]
test = [r for r, f in zip(rows, flags) if not f]


def columns(part, cols):
    return np.array([[float(r[c]) for c in cols] for r in part]), [r[11] for r in part]


def right(predicted, actual):
    return sum(p == a for p, a in zip(predicted, actual))


X, y = columns(learn, range(1, 11))
T, t = columns(test, range(1, 11))
tree = DecisionTreeClassifier(max_depth=5, min_samples_leaf=5, random_state=0).fit(X, y)
print("Decision Tree", right(tree.predict(T), t))

X, y = columns(learn, range(0, 11))
T, t = columns(test, range(0, 11))
mean, sd = X.mean(0), X.std(0)
sd[sd == 0] = 1
X, T = (X - mean) / sd, (T - mean) / sd
print("Support Vector Machine", right(SVC(kernel="linear", C=1).fit(X, y).predict(T), t))
print("k-NN分析", right(KNeighborsClassifier(n_neighbors=5, metric="manhattan").fit(X, y).predict(T), t))
print(len(learn), "learning rows,", len(test), "test rows")
