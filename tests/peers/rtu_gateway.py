#!/usr/bin/python3
"""A serial-to-Ethernet gateway that serves one request at a time, as many cheap ones do.

It takes RTU frames from one TCP client, writes each to the serial device and sends the answer
back, in the same RTU framing. While a request is on the line, whatever else comes from the
client is dropped: a master that pipelines its requests loses all but the first. An answer ends
after 5 ms of silence on the line, or when none has begun within 500 ms (then nothing is sent).

Usage: rtu_gateway.py DEVICE [PORT]   (port 0, the default, picks a free port)
Prints "READY <port>" on standard output once it accepts a client. Runs until killed.
"""

import os
import select
import socket
import sys
import termios
import time
import tty

SILENCE_S = 0.005
FIRST_BYTE_S = 0.5


def request_length(frame):
    """The length of the RTU request at the start of the bytes, CRC included."""
    if len(frame) >= 2 and 1 <= frame[1] <= 6:
        return 8
    if len(frame) >= 7 and frame[1] in (0x0F, 0x10):
        return 9 + frame[6]
    return len(frame)


def open_line(device):
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    tty.setraw(fd)
    termios.tcflush(fd, termios.TCIOFLUSH)
    return fd


def exchange(line, client, request):
    """Writes the request and gathers the answer; drops what the client sends meanwhile."""
    os.write(line, request)
    answer = b""
    deadline = time.monotonic() + FIRST_BYTE_S
    while True:
        wait = deadline - time.monotonic()
        if wait <= 0:
            return answer
        ready, _, _ = select.select([line, client], [], [], wait)
        if client in ready:
            if not client.recv(4096):
                raise ConnectionError
        if line in ready:
            answer += os.read(line, 4096)
            deadline = time.monotonic() + SILENCE_S


def serve(line, client):
    while True:
        data = client.recv(4096)
        if not data:
            return
        request = data[: request_length(data)]
        answer = exchange(line, client, request)
        if answer:
            client.sendall(answer)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    line = open_line(sys.argv[1])
    listener = socket.create_server(("127.0.0.1", int(sys.argv[2]) if len(sys.argv) == 3 else 0))
    print(f"READY {listener.getsockname()[1]}", flush=True)
    while True:
        client, _ = listener.accept()
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            serve(line, client)
        except ConnectionError:
            pass
        client.close()


if __name__ == "__main__":
    main()
