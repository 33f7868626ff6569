#!/usr/bin/python3
"""Modbus TCP slave for the link tests, with holding registers that misbehave on purpose.

A read of holding registers that starts at one of the magic addresses below is answered the
wrong way, so that the tests see what a real network does to a stream:

  9000  the answer is written in two pieces, 8 bytes and then the rest 200 ms later
  9001  the answer and a second frame with the next transaction id, in one write
  9002  no answer: the connection is closed

Every other request is answered normally. Holding register n holds 0x1000 + n.

Usage: modbus_tcp_peer.py PORT [HOST]   (port 0 picks a free port; host 127.0.0.1 unless given)
Prints "READY <port>" on standard output once it accepts connections, and "CLOSED reset" or
"CLOSED clean" whenever a client's connection ends, by a reset or by an orderly close. Runs until
killed.
"""

import asyncio
import logging
import struct
import sys

from pymodbus.datastore import (
    ModbusSequentialDataBlock,
    ModbusServerContext,
    ModbusSlaveContext,
)
from pymodbus.server.async_io import ModbusConnectedRequestHandler, ModbusTcpServer

SPLIT_ADDRESS = 9000
DOUBLE_ADDRESS = 9001
CLOSE_ADDRESS = 9002
SPLIT_HEAD = 8
SPLIT_PAUSE_S = 0.2
REGISTER_COUNT = 10000
READ_HOLDING_REGISTERS = 3


class MisbehavingHandler(ModbusConnectedRequestHandler):
    """Answers as pymodbus does, except for reads at the magic addresses."""

    mode = None

    def connection_lost(self, call_exc):
        ending = "reset" if isinstance(call_exc, ConnectionResetError) else "clean"
        print(f"CLOSED {ending}", flush=True)
        super().connection_lost(call_exc)

    def execute(self, request, *addr):
        self.mode = None
        if request.function_code == READ_HOLDING_REGISTERS:
            self.mode = request.address
        if self.mode == CLOSE_ADDRESS:
            self.transport.close()
            return
        super().execute(request, *addr)

    def _send_(self, data):
        if self.mode == SPLIT_ADDRESS:
            self.transport.write(data[:SPLIT_HEAD])
            rest = data[SPLIT_HEAD:]
            asyncio.get_running_loop().call_later(SPLIT_PAUSE_S, self.transport.write, rest)
        elif self.mode == DOUBLE_ADDRESS:
            (transaction_id,) = struct.unpack(">H", data[:2])
            second = struct.pack(">H", (transaction_id + 1) & 0xFFFF) + data[2:]
            self.transport.write(data + second)
        else:
            self.transport.write(data)


async def serve(port, host):
    registers = ModbusSequentialDataBlock(0, [0x1000 + n for n in range(REGISTER_COUNT)])
    slave = ModbusSlaveContext(hr=registers, zero_mode=True)
    server = ModbusTcpServer(
        ModbusServerContext(slaves=slave, single=True),
        address=(host, port),
        handler=MisbehavingHandler,
        allow_reuse_address=True,
    )
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    bound_port = server.server.sockets[0].getsockname()[1]
    print(f"READY {bound_port}", flush=True)
    await task


def main():
    logging.disable(logging.CRITICAL)
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    host = sys.argv[2] if len(sys.argv) > 2 else "127.0.0.1"
    asyncio.run(serve(port, host))


if __name__ == "__main__":
    main()
