#!/usr/bin/python3
"""Registers that pymodbus's payload builder writes for typed values, in each byte order.

Reads lines "KIND TEXT" from standard input, KIND one of u32 i32 f32 hex32 u64 i64 f64 str, and
prints for each line one line "abcd R R ... cdab R R ... badc R R ... dcba R R ...", each register
as four hexadecimal digits: the registers of the value built with byte order and word order big
(abcd), big and little (cdab), little and big (badc), little and little (dcba). A string is built
once, as pymodbus builds every string (high byte first, padded with NUL), and printed under each
order alike.
"""

import sys

from pymodbus.constants import Endian
from pymodbus.payload import BinaryPayloadBuilder

ORDERS = (
    ("abcd", Endian.Big, Endian.Big),
    ("cdab", Endian.Big, Endian.Little),
    ("badc", Endian.Little, Endian.Big),
    ("dcba", Endian.Little, Endian.Little),
)


def add(builder, kind, text):
    if kind == "u32":
        builder.add_32bit_uint(int(text))
    elif kind == "i32":
        builder.add_32bit_int(int(text))
    elif kind == "hex32":
        builder.add_32bit_uint(int(text, 16))
    elif kind == "f32":
        builder.add_32bit_float(float(text))
    elif kind == "u64":
        builder.add_64bit_uint(int(text))
    elif kind == "i64":
        builder.add_64bit_int(int(text))
    elif kind == "f64":
        builder.add_64bit_float(float(text))
    elif kind == "str":
        builder.add_string(text)
    else:
        raise ValueError(kind)


def main():
    for line in sys.stdin:
        kind, _, text = line.rstrip("\n").partition(" ")
        fields = []
        for name, byteorder, wordorder in ORDERS:
            builder = BinaryPayloadBuilder(byteorder=byteorder, wordorder=wordorder)
            add(builder, kind, text)
            fields.append(name)
            fields.extend("%04X" % register for register in builder.to_registers())
        print(" ".join(fields))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
