# The python3-uno anchors of the spreadsheet benchmarks: what a user who
# drives Calc from Python does, in the Calc already running on the pipe
# named, timed from the workbook's opening to its close (the interpreter's
# start and the bridge's connection are outside the timer, as Calc's start).
#
#   serve PIPE    connects once, then runs one of the modes below for every
#       line of standard input (the mode and its arguments, tab-separated,
#       without the pipe) and prints its steps, one line each, until the
#       input ends: the bridge is made once and its first calls warmed by an
#       untimed first run, as a program's link to Calc is (the caller sends
#       that run first and drops its figures)
#   link PIPE BOOK SHEET CSV OUT   the workbook BOOK opened, the table of CSV
#       put into its sheet SHEET, the workbook stored, the sheet's cells read
#       back and written to OUT, the workbook closed
#   results PIPE CSV XLS           a new workbook, the table of CSV put into
#       its first sheet, stored as an .xls file, closed
#   cells PIPE XLS ROWS COLS BLOCK  a new workbook, ROWS x COLS cells made in
#       Python ("row<r>", then r * 0.5 + c) put in with one setDataArray per
#       BLOCK rows, stored as an .xls file (timed to the stored file), closed
#   store PIPE XLS                 the user's own step after the results node:
#       the new workbook the node left in Calc stored as an .xls file, closed
#   read PIPE BOOK OUT             (untimed check) the first sheet of BOOK
#       written to OUT
#
# The table is read with the csv module, every field that float() takes put
# in as that number, the others as texts, one setDataArray per block of
# rows; the cells come back with one getDataArray and are written as CSV,
# a number as its repr (its shortest exact text), so nothing is rounded on
# either way.  The blocks are put in as ours puts its blocks: with the
# document's undo and its rows' height fitting paused (IsUndoEnabled and
# IsAdjustHeightEnabled off for the writes, on again after them), the two
# settings our spreadsheet link gives a block write of plain values into
# empty cells.  Prints the seconds of each step and the total, one line:
# "open put store read close total".
import csv
import os
import sys
import time

import uno
from com.sun.star.beans import PropertyValue

BLOCK_ROWS = 10000


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def desktop_of(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
    return ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)


def value(field):
    try:
        return float(field)
    except ValueError:
        return field


def table_of(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = [tuple(value(field) for field in record) for record in csv.reader(f)]
    width = max((len(r) for r in rows), default=0)
    return [r + ("",) * (width - len(r)) for r in rows], width


class Paused:
    """The document's undo and row-height fitting off for the writes of a
    block, on again after them, as our link pauses them."""
    SWITCHES = ("IsUndoEnabled", "IsAdjustHeightEnabled")

    def __init__(self, doc):
        self.doc = doc
        self.was = {}

    def __enter__(self):
        for name in self.SWITCHES:
            self.was[name] = self.doc.getPropertyValue(name)
            if self.was[name]:
                self.doc.setPropertyValue(name, False)
        return self

    def __exit__(self, *exc):
        for name in self.SWITCHES:
            if self.was.get(name):
                self.doc.setPropertyValue(name, True)
        return False


def put(doc, sheet, rows, width, block_rows=BLOCK_ROWS):
    with Paused(doc):
        for first in range(0, len(rows), block_rows):
            block = tuple(rows[first:first + block_rows])
            sheet.getCellRangeByPosition(0, first, width - 1, first + len(block) - 1).setDataArray(block)


def write_back(sheet, out):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    end = cursor.getRangeAddress()
    data = sheet.getCellRangeByPosition(0, 0, end.EndColumn, end.EndRow).getDataArray()
    with open(out, "w", newline="", encoding="utf-8") as f:
        csv.writer(f, lineterminator="\n").writerows(
            [repr(c) if isinstance(c, float) else c for c in row] for row in data)


def opened(desktop, path):
    return desktop.loadComponentFromURL(uno.systemPathToFileUrl(path), "_blank", 0, (prop("Hidden", True),))


def store_xls_and_close(doc, xls, step):
    """Stores the workbook as an .xls file and closes it; its two steps
    told to step(), with no read back between them."""
    doc.storeToURL(uno.systemPathToFileUrl(xls), (prop("FilterName", "MS Excel 97"),))
    step()
    step()  # no read back
    doc.close(True)
    step()


def new_book(desktop):
    return desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))


def run(desktop, mode, args):
    """One run of a mode: the seconds of its five steps."""
    steps = []
    t = time.perf_counter()

    def step():
        nonlocal t
        now = time.perf_counter()
        steps.append(now - t)
        t = now

    if mode == "link":
        book, sheet_name, table, out = args
        doc = opened(desktop, book)
        sheet = doc.Sheets.getByName(sheet_name)
        step()
        rows, width = table_of(table)
        put(doc, sheet, rows, width)
        step()
        doc.store()
        step()
        write_back(sheet, out)
        step()
        doc.close(True)
        step()
    elif mode == "results":
        table, xls = args
        doc = new_book(desktop)
        sheet = doc.Sheets.getByIndex(0)
        step()
        rows, width = table_of(table)
        put(doc, sheet, rows, width)
        step()
        store_xls_and_close(doc, xls, step)
    elif mode == "cells":
        xls, count, cols, block = args[0], int(args[1]), int(args[2]), int(args[3])
        doc = new_book(desktop)
        sheet = doc.Sheets.getByIndex(0)
        step()
        rows = [("row%d" % r,) + tuple(r * 0.5 + c for c in range(2, cols + 1)) for r in range(1, count + 1)]
        put(doc, sheet, rows, cols, block)
        step()
        doc.storeToURL(uno.systemPathToFileUrl(xls), (prop("FilterName", "MS Excel 97"),))
        step()
        steps += [0.0, 0.0]  # timed to the stored file: the close outside
        doc.close(True)
    elif mode == "store":
        xls = args[0]
        docs = desktop.Components.createEnumeration()
        books = []
        while docs.hasMoreElements():
            d = docs.nextElement()
            if d.supportsService("com.sun.star.sheet.SpreadsheetDocument") and not d.hasLocation():
                books.append(d)
        if len(books) != 1:
            raise RuntimeError("%d new workbooks in Calc, not one" % len(books))
        steps = [0.0, 0.0]
        t = time.perf_counter()
        store_xls_and_close(books[0], xls, step)
    elif mode == "read":
        book, out = args
        doc = opened(desktop, book)
        write_back(doc.Sheets.getByIndex(0), out)
        doc.close(True)
        steps = [0.0] * 5
    else:
        raise RuntimeError("unknown mode " + mode)
    return steps


def say(steps):
    print(" ".join("%.6f" % s for s in steps + [sum(steps)]), flush=True)


def main():
    mode, pipe = sys.argv[1], sys.argv[2]
    desktop = desktop_of(pipe)
    if mode != "serve":
        say(run(desktop, mode, sys.argv[3:]))
    else:
        for line in sys.stdin:
            request = line.rstrip("\n").split("\t")
            try:
                say(run(desktop, request[0], request[1:]))
            except Exception as e:  # told to the caller, which fails its line
                print("failed %s: %s" % (request[0], e), flush=True)
                print("uno_sheet_anchor: %s failed: %r" % (request[0], e), file=sys.stderr, flush=True)
    # Out without Python's teardown: the bridge's writer thread may still run
    # when the interpreter takes its objects down, and crash the script.
    os._exit(0)


main()
