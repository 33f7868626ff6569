#!/usr/bin/python3
"""Modbus slave for the tests of the whole exchange path, over TCP or a serial device.

It answers device 1 only: requests for any other device identifier get no answer at all, as a
device that is not on the line. It has 100 holding registers, register n holding 0x1000 + n; a
read or write beyond them gets the exception reply 02 (illegal data address).

Two options change that, for the tests that need more than one device or more registers:

  --ids 3,7,11     answer these device identifiers instead of 1, each with registers of its own
  --registers N    N holding registers instead of 100 (at least 100): the first 100 as above,
                   the others 0, as the blank part of a device's configuration area

One read of holding registers misbehaves on purpose, on the serial modes only:

  90  the answer is preceded by noise bytes (no ":" among them), as a line that picked up
      interference or another device's tail

Usage: modbus_peer.py [--ids LIST] [--registers N] tcp PORT [HOST]
           (port 0 picks a free port; host 127.0.0.1 unless given)
       modbus_peer.py [--ids LIST] [--registers N] rtu-tcp PORT [HOST]
           (RTU frames in the TCP stream, as a serial-to-Ethernet gateway carries them)
       modbus_peer.py [--ids LIST] [--registers N] ascii-tcp PORT [HOST]
       modbus_peer.py [--ids LIST] [--registers N] udp PORT [HOST]
       modbus_peer.py [--ids LIST] [--registers N] rtu DEVICE
       modbus_peer.py [--ids LIST] [--registers N] ascii DEVICE
The options may also stand after the mode and its arguments.
Prints "READY <port>" (TCP, UDP) or "READY <device>" (serial) on standard output once it accepts
requests. Runs until killed.
"""

import argparse
import asyncio
import logging
import sys

# pymodbus imports it only when a serial server starts; imported here so that a machine without
# it fails at once, and the install step's check of the peers sees it.
import serial_asyncio  # noqa: F401
from pymodbus.datastore import (
    ModbusSequentialDataBlock,
    ModbusServerContext,
    ModbusSlaveContext,
)
from pymodbus.framer.ascii_framer import ModbusAsciiFramer
from pymodbus.framer.rtu_framer import ModbusRtuFramer
from pymodbus.server.async_io import (
    ModbusSerialServer,
    ModbusSingleRequestHandler,
    ModbusTcpServer,
    ModbusUdpServer,
)

DEVICE_ID = 1
REGISTER_COUNT = 100
REGISTER_BASE = 0x1000
NOISE_ADDRESS = 90
NOISE = b"\x00\xff\x11noise\r\n"
READ_HOLDING_REGISTERS = 3
# The line speed pyserial sets on the device; a pseudo-terminal carries bytes at any speed.
BAUDRATE = 115200


class NoisyHandler(ModbusSingleRequestHandler):
    """Answers as pymodbus does, except for a read at the noise address."""

    noisy = False

    def execute(self, request, *addr):
        self.noisy = (
            request.function_code == READ_HOLDING_REGISTERS and request.address == NOISE_ADDRESS
        )
        super().execute(request, *addr)

    def _send_(self, data):
        super()._send_(NOISE + data if self.noisy else data)


def context(ids, count):
    def device():
        values = [REGISTER_BASE + n for n in range(REGISTER_COUNT)]
        values += [0] * (count - REGISTER_COUNT)
        registers = ModbusSequentialDataBlock(0, values)
        return ModbusSlaveContext(hr=registers, zero_mode=True)

    return ModbusServerContext(slaves={i: device() for i in ids}, single=False)


async def serve_tcp(store, port, host, framer=None):
    server = ModbusTcpServer(store, framer=framer, address=(host, port), allow_reuse_address=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(f"READY {server.server.sockets[0].getsockname()[1]}", flush=True)
    await task


async def serve_udp(store, port, host):
    server = ModbusUdpServer(store, address=(host, port))
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    # pymodbus keeps the datagram transport under the name "protocol".
    print(f"READY {server.protocol.get_extra_info('sockname')[1]}", flush=True)
    await task


async def serve_serial(store, framer, device):
    server = ModbusSerialServer(
        store, framer=framer, port=device, baudrate=BAUDRATE, handler=NoisyHandler
    )
    await server.start()
    if server.transport is None:
        sys.exit(f"cannot open {device}")
    print(f"READY {device}", flush=True)
    await server.serve_forever()


def device_ids(text):
    ids = [int(part) for part in text.split(",")]
    if not ids or any(i < 1 or i > 247 for i in ids):
        raise argparse.ArgumentTypeError(f"device identifiers 1 to 247: {text}")
    return ids


def register_count(text):
    count = int(text)
    if count < REGISTER_COUNT or count > 65536:
        raise argparse.ArgumentTypeError(f"{REGISTER_COUNT} to 65536 registers: {text}")
    return count


def main():
    logging.disable(logging.CRITICAL)
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("--ids", type=device_ids, default=[DEVICE_ID])
    parser.add_argument("--registers", type=register_count, default=REGISTER_COUNT)
    parser.add_argument("mode", choices=["tcp", "rtu-tcp", "ascii-tcp", "udp", "rtu", "ascii"])
    parser.add_argument("where")
    parser.add_argument("host", nargs="?", default="127.0.0.1")
    args = parser.parse_intermixed_args()
    store = context(args.ids, args.registers)
    if args.mode == "tcp":
        asyncio.run(serve_tcp(store, int(args.where), args.host))
    elif args.mode == "rtu-tcp":
        asyncio.run(serve_tcp(store, int(args.where), args.host, ModbusRtuFramer))
    elif args.mode == "ascii-tcp":
        asyncio.run(serve_tcp(store, int(args.where), args.host, ModbusAsciiFramer))
    elif args.mode == "udp":
        asyncio.run(serve_udp(store, int(args.where), args.host))
    elif args.mode == "rtu":
        asyncio.run(serve_serial(store, ModbusRtuFramer, args.where))
    else:
        asyncio.run(serve_serial(store, ModbusAsciiFramer, args.where))


if __name__ == "__main__":
    main()
