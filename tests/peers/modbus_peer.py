#!/usr/bin/python3
"""Modbus slave for the tests of the whole exchange path, over TCP or a serial device.

It answers device 1 only: requests for any other device identifier get no answer at all, as a
device that is not on the line. It has 100 holding registers, register n holding 0x1000 + n; a
read or write beyond them gets the exception reply 02 (illegal data address).

One read of holding registers misbehaves on purpose, on the serial modes only:

  90  the answer is preceded by noise bytes (no ":" among them), as a line that picked up
      interference or another device's tail

Usage: modbus_peer.py tcp PORT [HOST]   (port 0 picks a free port; host 127.0.0.1 unless given)
       modbus_peer.py rtu DEVICE
       modbus_peer.py ascii DEVICE
Prints "READY <port>" (TCP) or "READY <device>" (serial) on standard output once it accepts
requests. Runs until killed.
"""

import asyncio
import logging
import sys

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


def context():
    registers = ModbusSequentialDataBlock(
        0, [REGISTER_BASE + n for n in range(REGISTER_COUNT)]
    )
    slave = ModbusSlaveContext(hr=registers, zero_mode=True)
    return ModbusServerContext(slaves={DEVICE_ID: slave}, single=False)


async def serve_tcp(port, host):
    server = ModbusTcpServer(context(), address=(host, port), allow_reuse_address=True)
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(f"READY {server.server.sockets[0].getsockname()[1]}", flush=True)
    await task


async def serve_serial(framer, device):
    server = ModbusSerialServer(
        context(), framer=framer, port=device, baudrate=BAUDRATE, handler=NoisyHandler
    )
    await server.start()
    if server.transport is None:
        sys.exit(f"cannot open {device}")
    print(f"READY {device}", flush=True)
    await server.serve_forever()


def main():
    logging.disable(logging.CRITICAL)
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    mode, where = sys.argv[1], sys.argv[2]
    if mode == "tcp":
        host = sys.argv[3] if len(sys.argv) > 3 else "127.0.0.1"
        asyncio.run(serve_tcp(int(where), host))
    elif mode == "rtu":
        asyncio.run(serve_serial(ModbusRtuFramer, where))
    elif mode == "ascii":
        asyncio.run(serve_serial(ModbusAsciiFramer, where))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
