#!/usr/bin/python3
"""Modbus/TCP Security slave for the TLS tests: pymodbus's TLS server on the loopback.

The frames inside TLS keep their MBAP header, as Modbus/TCP Security has them (pymodbus 3.0's
own TLS framer drops it, so the socket framer is used). Holding register n holds 0x1000 + n.
The server's certificate chain and key are given; with --client-ca the server asks for the
client's certificate and takes only one issued by that CA.

Usage: pymodbus_tls_server.py CERT KEY [--client-ca FILE] [--tls12]
  --tls12   TLS 1.2 only: a client refused for its certificate learns it in the handshake,
            where TLS 1.3 tells it only after the handshake

Prints "READY <port>" on standard output once it accepts connections. Runs until killed.
"""

import argparse
import asyncio
import logging
import ssl

from pymodbus.datastore import (
    ModbusSequentialDataBlock,
    ModbusServerContext,
    ModbusSlaveContext,
)
from pymodbus.framer.socket_framer import ModbusSocketFramer
from pymodbus.server.async_io import ModbusTlsServer

REGISTER_COUNT = 1000


def server_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    if args.tls12:
        context.maximum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(certfile=args.cert, keyfile=args.key)
    if args.client_ca:
        context.load_verify_locations(cafile=args.client_ca)
        context.verify_mode = ssl.CERT_REQUIRED
    return context


async def serve(args):
    registers = ModbusSequentialDataBlock(0, [0x1000 + n for n in range(REGISTER_COUNT)])
    slave = ModbusSlaveContext(hr=registers, zero_mode=True)
    server = ModbusTlsServer(
        ModbusServerContext(slaves=slave, single=True),
        framer=ModbusSocketFramer,
        address=("127.0.0.1", 0),
        sslctx=server_context(args),
        allow_reuse_address=True,
    )
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(f"READY {server.server.sockets[0].getsockname()[1]}", flush=True)
    await task


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cert")
    parser.add_argument("key")
    parser.add_argument("--client-ca")
    parser.add_argument("--tls12", action="store_true")
    logging.disable(logging.CRITICAL)
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
