#!/usr/bin/python3
"""TLS server for the slice test of the Qt socket: one burst of bytes, then the end.

It takes one client on 127.0.0.1, finishes the handshake, writes COUNT bytes (byte i is
i * 7 mod 256) in one go, and closes the connection without a close_notify, as many devices do;
the client still hands on the whole burst before the end.

Usage: tls_burst_peer.py CERT KEY COUNT
Prints "READY <port>" once it listens and "WRITTEN" once the burst is out. Ends after the one
client, or when killed.
"""

import socket
import ssl
import sys


def main():
    cert, key, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(certfile=cert, keyfile=key)
    with socket.create_server(("127.0.0.1", 0)) as listener:
        print(f"READY {listener.getsockname()[1]}", flush=True)
        connection, _ = listener.accept()
        with context.wrap_socket(connection, server_side=True) as session:
            session.sendall(bytes((i * 7) % 256 for i in range(count)))
            print("WRITTEN", flush=True)


if __name__ == "__main__":
    main()
