#!/usr/bin/python3
"""Writes 乳腺診断.csv: the ten "mean" measurements and the diagnosis of the
Breast Cancer Wisconsin (Diagnostic) data set, with Japanese column names and
class values, in the data set's row order.  Reads the copy that scikit-learn
ships (sklearn/datasets/data/breast_cancer.csv; its target 0 is malignant,
1 benign).  Run from this folder; the tests read only the CSV file."""
import csv
import sys

SOURCE = sys.argv[1] if len(sys.argv) > 1 else "/usr/lib/python3/dist-packages/sklearn/datasets/data/breast_cancer.csv"
NAMES = ["半径", "きめ", "周囲長", "面積", "滑らかさ", "緻密さ", "凹み", "凹点", "対称性", "フラクタル次元"]
CLASSES = {"0": "悪性", "1": "良性"}

with open(SOURCE, newline="") as f:
    rows = list(csv.reader(f))[1:]
with open("乳腺診断.csv", "w", newline="", encoding="utf-8") as out:
    w = csv.writer(out, lineterminator="\r\n")
    w.writerow(["番号"] + NAMES + ["診断"])
    for i, row in enumerate(rows, 1):
        w.writerow([i] + row[:10] + [CLASSES[row[-1]]])
