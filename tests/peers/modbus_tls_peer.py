#!/usr/bin/python3
"""Modbus/TCP Security peers for the TLS tests, on 127.0.0.1 at a free port.

Usage: modbus_tls_peer.py MODE --cert FILE --key FILE [--client-ca FILE] [--tls12 | --tls11]

  modbus     pymodbus's TLS server: holding register n holds 0x1000 + n, with the magic
             addresses of modbus_tcp_peer.py. It prints "SESSION <version> <client> <name>"
             for each TLS session that comes up: <client> the common name of the client's
             certificate, <name> the server name that the client sent (SNI), each "-" for
             none. --client-ca requires a client certificate issued by that CA; --tls12
             speaks TLS 1.2 at most (where the client's certificate is judged inside the
             handshake, not after it as in TLS 1.3).
  checked    Python's own TLS server, which sends its alert when it refuses a session (asyncio,
             under pymodbus, drops it): --client-ca as above, the "SESSION" line, and answers to
             reads of holding registers.
  hang-up    no TLS: takes the connection, reads the first bytes of the handshake, closes.
  silent     no TLS: takes the connection, reads the first bytes of the handshake ("HELD"),
             answers nothing, and tells how the client's connection ended: "CLOSED reset" or
             "CLOSED clean".
  records    answers the first request with its answer cut into two TLS records, both in
             one write, then closes: "SENT" once written.
  reset      reads the first request, then resets the connection: "RESET" once reset.
  bulk       reads nothing for a moment after the handshake, with a small receive buffer, so
             that the client's writes pile up, then takes requests whose transaction ids count
             up from 1; the request at the end address is answered, with "BULK <requests>" once
             all came in order, or "BULK disorder" and no answer otherwise.
  burst      writes 65536 bytes (byte i is i * 7 mod 256) in one go after the handshake and
             closes without a close_notify, as many devices do: "WRITTEN" once written.

--tls11 speaks TLS 1.1 alone, below what a client of Modbus/TCP Security takes.

Prints "READY <port>" on standard output once it accepts connections. Runs until killed.
"""

import argparse
import asyncio
import logging
import os
import socket
import ssl
import struct
import sys
import time
import warnings

from pymodbus.datastore import (
    ModbusSequentialDataBlock,
    ModbusServerContext,
    ModbusSlaveContext,
)
from pymodbus.server.async_io import ModbusTlsServer

# The Modbus side is modbus_tcp_peer.py's, which stands in the same folder.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from modbus_tcp_peer import MisbehavingHandler  # noqa: E402

REGISTER_COUNT = 10000
HOST = "127.0.0.1"
# The first record of the answer in records mode.
RECORD_HEAD = 8
# The request that ends the bulk mode's stream, and how long the bulk mode does not read.
BULK_END_ADDRESS = 9999
BULK_PAUSE_S = 1
# The bulk mode's receive buffer: small, so that the client's writes pile up in its own.
BULK_RECEIVE_BUFFER = 4096
BURST_BYTES = 65536


# The server name that each session's client sent, by the session's TLS object.
SERVER_NAMES = {}


def remember_server_name(tls, name, _context):
    SERVER_NAMES[id(tls)] = name


def session_line(tls):
    client = common_name(tls.getpeercert() or {})
    name = SERVER_NAMES.pop(id(tls), None) or "-"
    return f"SESSION {tls.version()} {client} {name}"


def common_name(certificate):
    for entry in certificate.get("subject", ()):
        for key, value in entry:
            if key == "commonName":
                return value
    return "-"


class SessionHandler(MisbehavingHandler):
    """Tells each session as it comes up: asyncio calls this once the handshake is done."""

    def connection_made(self, transport):
        print(session_line(transport.get_extra_info("ssl_object")), flush=True)
        super().connection_made(transport)


def server_context(args):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    if args.tls12:
        context.maximum_version = ssl.TLSVersion.TLSv1_2
    if args.tls11:
        # Below the default security level of Debian's OpenSSL, which has to be lowered for it.
        context.set_ciphers("DEFAULT:@SECLEVEL=0")
        context.minimum_version = ssl.TLSVersion.TLSv1_1
        context.maximum_version = ssl.TLSVersion.TLSv1_1
    context.load_cert_chain(args.cert, args.key)
    context.sni_callback = remember_server_name
    if args.client_ca:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(args.client_ca)
    return context


async def serve_modbus(context):
    registers = ModbusSequentialDataBlock(0, [0x1000 + n for n in range(REGISTER_COUNT)])
    slave = ModbusSlaveContext(hr=registers, zero_mode=True)
    server = ModbusTlsServer(
        ModbusServerContext(slaves=slave, single=True),
        address=(HOST, 0),
        sslctx=context,
        handler=SessionHandler,
        allow_reuse_address=True,
    )
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    print(f"READY {server.server.sockets[0].getsockname()[1]}", flush=True)
    await task


def proper_answer(request):
    """The answer to a read of holding registers, as the modbus mode gives it."""
    tid, _, _, unit, function, start, count = struct.unpack(">HHHBBHH", request[:12])
    data = b"".join(struct.pack(">H", (0x1000 + start + i) & 0xFFFF) for i in range(count))
    pdu = bytes([unit, function, len(data)]) + data
    return struct.pack(">HHH", tid, 0, len(pdu)) + pdu


class Requests:
    """The MBAP requests of a stream one at a time, the bytes after each kept for the next."""

    def __init__(self, stream):
        self.stream = stream
        self.pending = b""

    def next(self):
        while len(self.pending) < 6 or len(self.pending) < self.size():
            chunk = self.stream.recv(65536)
            if not chunk:
                return None
            self.pending += chunk
        request, self.pending = self.pending[: self.size()], self.pending[self.size() :]
        return request

    def size(self):
        return 6 + struct.unpack(">H", self.pending[4:6])[0]


def handshake_in_memory(connection, context):
    """The TLS session over memory buffers, so that the records it writes can be joined."""
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    while True:
        try:
            tls.do_handshake()
            connection.sendall(outgoing.read())
            return tls, incoming, outgoing
        except ssl.SSLWantReadError:
            connection.sendall(outgoing.read())
            incoming.write(connection.recv(65536))


def serve_records(connection, context):
    tls, incoming, outgoing = handshake_in_memory(connection, context)
    request = b""
    while len(request) < 12:
        try:
            request += tls.read(4096)
        except ssl.SSLWantReadError:
            incoming.write(connection.recv(65536))
    answer = proper_answer(request)
    tls.write(answer[:RECORD_HEAD])
    tls.write(answer[RECORD_HEAD:])
    connection.sendall(outgoing.read())
    print("SENT", flush=True)


def serve_checked(connection, context):
    with context.wrap_socket(connection, server_side=True) as stream:
        print(session_line(stream), flush=True)
        requests = Requests(stream)
        while (request := requests.next()) is not None:
            stream.sendall(proper_answer(request))


def serve_silent(connection):
    connection.recv(4096)
    print("HELD", flush=True)
    try:
        while connection.recv(4096):
            pass
        print("CLOSED clean", flush=True)
    except ConnectionResetError:
        print("CLOSED reset", flush=True)


def serve_bulk(connection, context):
    with context.wrap_socket(connection, server_side=True) as stream:
        time.sleep(BULK_PAUSE_S)
        expected = 1
        pending = b""
        while chunk := stream.recv(65536):
            pending += chunk
            offset = 0
            while len(pending) - offset >= 6:
                tid, _, length = struct.unpack_from(">HHH", pending, offset)
                if len(pending) - offset < 6 + length:
                    break
                request = pending[offset : offset + 6 + length]
                offset += 6 + length
                if tid != expected & 0xFFFF:
                    print("BULK disorder", flush=True)
                    return
                (address,) = struct.unpack_from(">H", request, 8)
                if address == BULK_END_ADDRESS:
                    stream.sendall(proper_answer(request))
                    print(f"BULK {expected}", flush=True)
                    return
                expected += 1
            pending = pending[offset:]


def serve_burst(connection, context):
    # Python's close sends no close_notify.
    with context.wrap_socket(connection, server_side=True) as stream:
        stream.sendall(bytes((i * 7) % 256 for i in range(BURST_BYTES)))
        print("WRITTEN", flush=True)


def serve_reset(connection, context):
    with context.wrap_socket(connection, server_side=True) as stream:
        Requests(stream).next()
        stream.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    print("RESET", flush=True)


def serve_plain(mode, context):
    listener = socket.create_server((HOST, 0))
    if mode == "bulk":
        # Taken over by the connections accepted.
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, BULK_RECEIVE_BUFFER)
    print(f"READY {listener.getsockname()[1]}", flush=True)
    while True:
        connection, _ = listener.accept()
        with connection:
            try:
                if mode == "hang-up":
                    connection.recv(4096)
                elif mode == "records":
                    serve_records(connection, context)
                elif mode == "checked":
                    serve_checked(connection, context)
                elif mode == "silent":
                    serve_silent(connection)
                elif mode == "bulk":
                    serve_bulk(connection, context)
                elif mode == "burst":
                    serve_burst(connection, context)
                else:
                    serve_reset(connection, context)
            except (OSError, ssl.SSLError):
                pass


def main():
    logging.disable(logging.CRITICAL)
    warnings.simplefilter("ignore", DeprecationWarning)  # TLS 1.1's name
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    modes = ["modbus", "checked", "hang-up", "silent", "records", "reset", "bulk", "burst"]
    parser.add_argument("mode", choices=modes)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--client-ca")
    parser.add_argument("--tls12", action="store_true")
    parser.add_argument("--tls11", action="store_true")
    args = parser.parse_args()
    context = server_context(args)
    if args.mode == "modbus":
        asyncio.run(serve_modbus(context))
    else:
        serve_plain(args.mode, context)


if __name__ == "__main__":
    main()
