#!/usr/bin/python3
"""Writes wine.csv and digits.csv (scikit-learn's bundled data sets, the true
class in the last column "class") and birch_reference.csv: the adjusted Rand
index between the true classes and scikit-learn's Birch with the settings the
BIRCH test uses (columns standardised to mean 0 and population deviation 1,
threshold 0.5, as many clusters as classes).  Run from this folder; the test
reads the files and needs no Python."""
import csv

from sklearn.cluster import Birch
from sklearn.datasets import load_digits, load_wine
from sklearn.metrics import adjusted_rand_score
from sklearn.preprocessing import StandardScaler

THRESHOLD = 0.5


def number(v):
    return str(int(v)) if float(v).is_integer() else repr(float(v))


def write_data(name, data):
    with open(name + ".csv", "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["c%d" % (i + 1) for i in range(data.data.shape[1])] + ["class"])
        for row, cls in zip(data.data, data.target):
            w.writerow([number(v) for v in row] + [int(cls)])


with open("birch_reference.csv", "w", newline="") as out:
    w = csv.writer(out, lineterminator="\n")
    w.writerow(["data", "clusters", "threshold", "adjusted_rand"])
    for name, data in (("wine", load_wine()), ("digits", load_digits())):
        write_data(name, data)
        k = len(set(data.target))
        x = StandardScaler().fit_transform(data.data)
        labels = Birch(threshold=THRESHOLD, n_clusters=k).fit_predict(x)
        w.writerow([name, k, THRESHOLD, "%.4f" % adjusted_rand_score(data.target, labels)])
