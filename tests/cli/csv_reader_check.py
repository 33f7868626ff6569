#!/usr/bin/python3
"""Reads a CSV log of vorbel-cli with Python's own csv module and checks what a script needs.

    csv_reader_check.py FILE COLUMNS FIRST_VALUE [--killed]

COLUMNS is the number of value columns, FIRST_VALUE the value of the first one (the others count
up by one). Every row must have the header's fields, a UTC time in ISO 8601 with milliseconds
no earlier than the row before (polls back to back may share a millisecond), the outcome "ok"
and the values; the last time must be later than the first. With --killed the file may end in
a part of a row that its writer had no time to finish: that part is left out, and said.
Prints "rows N" (and "cut B bytes" for a part left out); on a fault, the fault and exit code 1.
"""
import csv
import datetime
import io
import sys


def fail(text):
    print(text)
    sys.exit(1)


def main():
    name, columns, first = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    killed = "--killed" in sys.argv[4:]
    with open(name, "rb") as f:
        data = f.read()
    cut = 0
    if killed and not data.endswith(b"\r\n"):
        end = data.rfind(b"\r\n") + 2
        cut = len(data) - end
        data = data[:end]
    reader = csv.reader(io.StringIO(data.decode("utf-8"), newline=""), strict=True)
    header = next(reader)
    lead = ["time", "device", "function", "outcome", "response_ms"]
    names = ["%04X" % n for n in range(columns)]
    if header != lead + names:
        fail("header %r" % header)
    before = None
    first_time = None
    rows = 0
    for row in reader:
        rows += 1
        where = "row %d" % rows
        if len(row) != len(header):
            fail("%s: %d fields" % (where, len(row)))
        if not row[0].endswith("Z") or len(row[0]) != 24:
            fail("%s: time %r" % (where, row[0]))
        time = datetime.datetime.strptime(row[0], "%Y-%m-%dT%H:%M:%S.%fZ")
        if before is not None and time < before:
            fail("%s: time %s before %s" % (where, time, before))
        before = time
        first_time = first_time or time
        if row[1:4] != ["1", "3", "ok"] or not row[4].isdigit():
            fail("%s: %r" % (where, row[:5]))
        if row[5:] != [str(first + i) for i in range(columns)]:
            fail("%s: values %r" % (where, row[5:]))
    if rows > 1 and not before > first_time:
        fail("the times did not increase over %d rows" % rows)
    print("rows %d" % rows)
    if cut:
        print("cut %d bytes" % cut)


main()
