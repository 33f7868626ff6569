"""The synchronous pymodbus master for the side-by-side comparison: reads 10 holding registers
of device 1 back to back over Modbus TCP and times each exchange.

Usage: /usr/bin/python3 compare_pymodbus_client.py HOST PORT EXCHANGES
Prints "RESULT <exchanges> <seconds> <median ns> <99th percentile ns>".
"""
import logging
import sys
import time

from pymodbus.client import ModbusTcpClient


def main():
    host, port, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    logging.disable(logging.CRITICAL)
    client = ModbusTcpClient(host, port=port)
    if not client.connect():
        sys.exit("connect failed")
    times = []
    start = time.perf_counter_ns()
    for n in range(count):
        sent = time.perf_counter_ns()
        answer = client.read_holding_registers(0, 10, slave=1)
        if answer.isError() or len(answer.registers) != 10:
            sys.exit(f"read {n}: {answer}")
        times.append(time.perf_counter_ns() - sent)
    seconds = (time.perf_counter_ns() - start) / 1e9
    client.close()
    times.sort()
    print(f"RESULT {count} {seconds:.6f} {times[(count - 1) * 50 // 100]} "
          f"{times[(count - 1) * 99 // 100]}")


if __name__ == "__main__":
    main()
