#!/usr/bin/python3
# The anchor of bn_repeated_bench: pomegranate's predict_proba (loopy belief
# propagation) over the rows of an evidence file on an XMLBIF 0.3 network.
#   pomegranate_predict.py NETWORK.xml EVIDENCE.csv
# Prints "rows <n> seconds <s>" for the predict_proba calls alone, then
# "names" and the nodes' names, then one line a row: "row" and every node's
# belief of its first state in that row, in the names' order (a check, row by
# row, that both sides answered the same question).
import itertools
import sys
import time
import xml.etree.ElementTree as ET

from pomegranate import BayesianNetwork, ConditionalProbabilityTable, DiscreteDistribution, Node


def read_network(path):
    # The files declare Shift_JIS, which the XML parser does not take: read
    # them as code page 932 and parse the text without its declaration.
    with open(path, "rb") as f:
        text = f.read().decode("cp932")
    if text.startswith("<?xml"):
        text = text[text.index("?>") + 2:]
    root = ET.fromstring(text)
    net = root.find("NETWORK")
    states = {}
    order = []
    for v in net.findall("VARIABLE"):
        name = v.find("NAME").text
        states[name] = [o.text for o in v.findall("OUTCOME")]
        order.append(name)
    tables = {}
    for d in net.findall("DEFINITION"):
        name = d.find("FOR").text
        given = [g.text for g in d.findall("GIVEN")]
        values = [float(x) for x in d.find("TABLE").text.split()]
        tables[name] = (given, values)
    return order, states, tables


def build(order, states, tables):
    dists = {}
    remaining = list(order)
    while remaining:
        for name in remaining:
            given, values = tables[name]
            if all(g in dists for g in given):
                break
        else:
            raise ValueError("the network has a cycle")
        remaining.remove(name)
        if not given:
            dists[name] = DiscreteDistribution(dict(zip(states[name], values)))
            continue
        # First parent slowest, the node's own state fastest: the TABLE order.
        rows = []
        combos = itertools.product(*[states[g] for g in given], states[name])
        for combo, p in zip(combos, values):
            rows.append(list(combo) + [p])
        dists[name] = ConditionalProbabilityTable(rows, [dists[g] for g in given])
    model = BayesianNetwork("anchor")
    nodes = {name: Node(dists[name], name=name) for name in order}
    model.add_states(*[nodes[name] for name in order])
    for name in order:
        for g in tables[name][0]:
            model.add_edge(nodes[g], nodes[name])
    model.bake()
    return model


def main():
    order, states, tables = read_network(sys.argv[1])
    model = build(order, states, tables)
    names = [s.name for s in model.states]
    with open(sys.argv[2], encoding="utf-8") as f:
        lines = [line.rstrip("\r\n") for line in f if line.strip()]
    header = lines[0].split(",")
    rows = []
    for line in lines[1:]:
        cells = dict(zip(header, line.split(",")))
        rows.append([cells.get(n) or None for n in names])
    start = time.perf_counter()
    results = model.predict_proba(rows)
    seconds = time.perf_counter() - start
    print("rows %d seconds %.6f" % (len(rows), seconds))
    print("names " + " ".join(names))
    for r in results:
        beliefs = []
        for i, n in enumerate(names):
            d = r[i]
            first = states[n][0]
            beliefs.append(d.parameters[0][first] if hasattr(d, "parameters") else (1.0 if d == first else 0.0))
        print("row " + " ".join("%.9f" % b for b in beliefs))


if __name__ == "__main__":
    main()
