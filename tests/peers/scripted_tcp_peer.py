"""A Modbus TCP device that answers each request with scripted bytes, for the fault scenarios.

Usage: scripted_tcp_peer.py STEP [STEP ...]. Request k of a connection (from 1) is answered by
STEP k; requests beyond the script get a proper answer: device 1, holding register n holds
1000h + n, read with 03h. A STEP is "MODE" or "MODE: HEX", where in HEX the token ID stands for
the two bytes of the request's transaction id, NEXT for the id after it and PREV for the
id before it. Requests are counted over all connections, so a step that ends one connection
is not played again on the next. MODE is one of
  send      write the bytes at once
  bytes     write them one byte at a time, 20 ms apart
  close     write them, then close the connection
  reset     write them, then reset the connection
  hold      write them together with the answer to the next request, before it
  silent    no answer
  good      the proper answer (HEX is not used)
  next      the proper answer under the transaction id after the request's, written when the
            next request comes, before its answer (HEX is not used)
  tail      the proper answer followed by the bytes, in one write
  flood     the bytes again and again up to 4 MiB, then the proper answer, in one write
Prints "READY <port>" once it listens on 127.0.0.1 at a free port. One connection at a time.
"""
import socket
import struct
import sys
import time

FLOOD_BYTES = 4 * 1024 * 1024


def proper_answer(request):
    tid, _, _, unit, fc, start, count = struct.unpack(">HHHBBHH", request[:12])
    data = b"".join(struct.pack(">H", (0x1000 + start + i) & 0xFFFF) for i in range(count))
    pdu = bytes([unit, fc, len(data)]) + data
    return struct.pack(">HHH", tid, 0, len(pdu)) + pdu


def transaction_id(request):
    return struct.unpack(">H", request[:2])[0]


def scripted_bytes(text, request):
    tid = transaction_id(request)
    out = bytearray()
    for token in text.split():
        if token == "ID":
            out += struct.pack(">H", tid)
        elif token == "PREV":
            out += struct.pack(">H", (tid - 1) & 0xFFFF)
        elif token == "NEXT":
            out += struct.pack(">H", (tid + 1) & 0xFFFF)
        else:
            out.append(int(token, 16))
    return bytes(out)


def read_request(conn, pending):
    while len(pending) < 6 or len(pending) < 6 + struct.unpack(">H", pending[4:6])[0]:
        chunk = conn.recv(4096)
        if not chunk:
            return None, pending
        pending += chunk
    size = 6 + struct.unpack(">H", pending[4:6])[0]
    return pending[:size], pending[size:]


def serve(conn, steps, counter):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    pending = b""
    held = b""
    while True:
        request, pending = read_request(conn, pending)
        if request is None:
            return
        counter[0] += 1
        number = counter[0]
        step = steps[number - 1] if number <= len(steps) else "good"
        mode, _, text = step.partition(":")
        mode = mode.strip()
        if mode == "good":
            answer = proper_answer(request)
        elif mode == "next":
            next_id = (transaction_id(request) + 1) & 0xFFFF
            answer = struct.pack(">H", next_id) + proper_answer(request)[2:]
            conn.sendall(held)
            held = answer
            continue
        elif mode == "tail":
            answer = proper_answer(request) + scripted_bytes(text, request)
        elif mode == "flood":
            frame = scripted_bytes(text, request)
            answer = frame * (FLOOD_BYTES // len(frame)) + proper_answer(request)
        else:
            answer = scripted_bytes(text, request)
        if mode == "hold":
            held = answer
            continue
        if mode == "silent":
            continue
        answer, held = held + answer, b""
        if mode == "bytes":
            for i in range(len(answer)):
                conn.sendall(answer[i:i + 1])
                time.sleep(0.02)
            continue
        conn.sendall(answer)
        if mode == "close":
            conn.shutdown(socket.SHUT_RDWR)
            return
        if mode == "reset":
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            return


def main():
    steps = sys.argv[1:]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    print("READY", server.getsockname()[1], flush=True)
    counter = [0]
    while True:
        conn, _ = server.accept()
        try:
            serve(conn, steps, counter)
        except OSError:
            pass
        finally:
            conn.close()


if __name__ == "__main__":
    main()
