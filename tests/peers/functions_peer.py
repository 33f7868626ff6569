#!/usr/bin/python3
"""A pymodbus device for the functions beyond reads and writes, and for the scans.

Device 1 has holding registers 0-99, 110-199 and 201-299 (two holes: 100-109 and 200), register
n holding n; a read that touches a hole or goes beyond 299 gets the exception reply 02. It
identifies itself (2Bh/0Eh) with the seven named objects and two private ones, 80h and 81h, of
120 bytes each, so that the extended identification does not fit one answer: pymodbus answers
"more follows" from 81h. It answers 08h (diagnostics), 11h (report server id), 16h (mask write)
and 17h (read/write multiple registers) as pymodbus does.

Usage: functions_peer.py tcp|rtu-tcp|udp PORT      (port 0 picks a free port)
       functions_peer.py rtu DEVICE [BAUD]         (default 19200 bit/s)
A pseudo-terminal carries no parity, and pyserial refuses to set one there: the line simulator
plays the device's parity (TLineSimulator::SetDeviceLine).
Prints "READY <port>" or "READY <device>" on standard output once it accepts requests. Runs
until killed.
"""

import asyncio
import logging
import sys

import serial_asyncio  # noqa: F401  (pymodbus needs it for the serial server)
from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext, ModbusSparseDataBlock
from pymodbus.device import ModbusDeviceIdentification
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer, ModbusUdpServer

PRESENT = list(range(0, 100)) + list(range(110, 200)) + list(range(201, 300))
IDENTITY = {
    0x00: "Vorbel Test Works",
    0x01: "VT-17",
    0x02: "2.4.1",
    0x03: "http://example.org/vt17",
    0x04: "Test Device",
    0x05: "VT-17 Mk II",
    0x06: "register peer",
    0x80: "A" * 120,
    0x81: "B" * 120,
}


def context():
    registers = ModbusSparseDataBlock({n: n for n in PRESENT})
    device = ModbusSlaveContext(hr=registers, zero_mode=True)
    return ModbusServerContext(slaves={1: device}, single=False)


async def serve(mode, where, baud):
    identity = ModbusDeviceIdentification(info=IDENTITY)
    if mode in ("tcp", "rtu-tcp"):
        framer = ModbusRtuFramer if mode == "rtu-tcp" else None
        server = ModbusTcpServer(
            context(), framer=framer, identity=identity, address=("127.0.0.1", int(where))
        )
        task = asyncio.create_task(server.serve_forever())
        await server.serving
        print(f"READY {server.server.sockets[0].getsockname()[1]}", flush=True)
        await task
    elif mode == "udp":
        server = ModbusUdpServer(context(), identity=identity, address=("127.0.0.1", int(where)))
        task = asyncio.create_task(server.serve_forever())
        await server.serving
        print(f"READY {server.protocol.get_extra_info('sockname')[1]}", flush=True)
        await task
    else:
        server = ModbusSerialServer(
            context(), framer=ModbusRtuFramer, identity=identity, port=where, baudrate=baud
        )
        await server.start()
        if server.transport is None:
            sys.exit(f"cannot open {where}")
        print(f"READY {where}", flush=True)
        await server.serve_forever()


def main():
    logging.disable(logging.CRITICAL)
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("tcp", "rtu-tcp", "udp", "rtu"):
        sys.exit(__doc__)
    baud = int(sys.argv[3]) if len(sys.argv) == 4 else 19200
    asyncio.run(serve(sys.argv[1], sys.argv[2], baud))


if __name__ == "__main__":
    main()
