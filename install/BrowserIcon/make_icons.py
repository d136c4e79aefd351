#!/usr/bin/env python3
"""Writes the object browser's 16x16 icons (32-bit ICO) into this folder.

Each image is a coloured tile with a darker frame; folders are drawn as a
folder shape.  Run it again after changing the table below."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# name: (fill colour, mark) -- mark picks a small pattern inside the tile.
ICONS = {
    "file": ((200, 200, 200), "lines"),
    "module": ((240, 150, 40), "box"),
    "project_public": ((90, 180, 90), "box"),
    "project_protected": ((180, 90, 90), "box"),
    "data_text": ((80, 130, 220), "lines"),
    "data_binary": ((40, 80, 170), "grid"),
    "data_model": ((130, 70, 190), "dot"),
    "data_db": ((60, 150, 160), "grid"),
    "R": ((50, 110, 190), "dot"),
    "script": ((120, 120, 120), "lines"),
    "SPLUS": ((170, 40, 40), "dot"),
    "addon": ((200, 170, 40), "dot"),
    "data_excel": ((40, 140, 60), "grid"),
    "db_table": ((60, 150, 160), "lines"),
    "db_sql": ((60, 150, 160), "dot"),
}
for n in ["cleaning", "grouping", "sampling", "sort", "split", "filtering", "merge",
          "attribute", "normalize"]:
    ICONS["operate_" + n] = ((60, 170, 80), "grid" if n in ("grouping", "split") else "lines")
for n in ["stat_total", "stat_relation", "stat_fs", "class_tree", "class_knn", "class_network",
          "class_rbf", "class_vector", "class_forecast", "class_unify", "class_bayes",
          "class_verify", "cluster_birch", "cluster_kmeans", "cluster_optics", "cluster_self",
          "cluster_network", "cluster_svm", "assoc_assoc", "assoc_rule", "assoc_relation",
          "assoc_time", "multi_correspo", "multi_principal", "multi_kernel"]:
    ICONS["search_" + n] = ((210, 90, 60), "dot")
for n in ["data_viewer", "graph", "network", "table", "report"]:
    ICONS["display_" + n] = ((150, 80, 180), "lines")


def tile(fill, mark):
    dark = tuple(c // 2 for c in fill)
    px = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
    for y in range(1, 15):
        for x in range(1, 15):
            edge = x in (1, 14) or y in (1, 14)
            c = dark if edge else fill
            if not edge:
                if mark == "lines" and y % 3 == 0 and 3 <= x <= 12:
                    c = (255, 255, 255)
                elif mark == "grid" and (x % 4 == 0 or y % 4 == 0):
                    c = (255, 255, 255)
                elif mark == "dot" and 5 <= x <= 10 and 5 <= y <= 10:
                    c = (255, 255, 255)
                elif mark == "box" and (x in (4, 11) or y in (4, 11)) and 4 <= x <= 11 and 4 <= y <= 11:
                    c = (255, 255, 255)
            px[y][x] = c + (255,)
    return px


def folder(opened):
    fill, dark = (240, 200, 80), (150, 110, 20)
    px = [[(0, 0, 0, 0)] * 16 for _ in range(16)]
    for y in range(2, 14):
        for x in range(1, 15):
            if y < 4 and x > 6:
                continue
            edge = x in (1, 14) or y in (2, 13) or (y == 4 and x > 6)
            c = dark if edge else fill
            if opened and y >= 7 and not edge and x < 4:
                c = (255, 230, 150)
            px[y][x] = c + (255,)
    return px


def write_ico(path, px):
    w = h = 16
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    mask = b"\x00" * (4 * h)  # rows padded to 32 bits; alpha carries transparency
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    with open(path, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, 1))
        f.write(struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 6 + 16))
        f.write(image)


if __name__ == "__main__":
    write_ico(os.path.join(HERE, "close.ico"), folder(False))
    write_ico(os.path.join(HERE, "open.ico"), folder(True))
    for name, (fill, mark) in ICONS.items():
        write_ico(os.path.join(HERE, name + ".ico"), tile(fill, mark))
