#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

The seeds are known-good frames and files (the requests and answers of each framing, an example
configuration file, a settings file, a language file, console histories), laid out the way each
target reads its input through FuzzedDataProvider: byte strings and texts from the front,
integers and choices from the back. Run it again after a target changes how it reads its input.
"""

import pathlib
import shutil

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


class Input:
    """The bytes that make FuzzedDataProvider return the given values in the given order."""

    def __init__(self):
        self.front = bytearray()
        self.back = bytearray()  # in the order the provider takes them from the end

    def integer(self, low, high, value, size=4):
        span = high - low
        count, offset = 0, 0
        while offset < size * 8 and (span >> offset) > 0:
            count += 1
            offset += 8
        if count:
            self.back += (value - low).to_bytes(count, "big")
        return self

    def boolean(self, value):
        return self.integer(0, 255, 1 if value else 0, 1)

    def int32(self, value):
        return self.integer(-(2**31), 2**31 - 1, value, 4)

    def uint8(self, value):
        return self.integer(0, 255, value, 1)

    def uint16(self, value):
        return self.integer(0, 65535, value, 2)

    def uint32(self, value):
        return self.integer(0, 2**32 - 1, value, 4)

    def taken_bytes(self, data, most):
        """fuzz::TakeBytes: a length in 0..most, then that many bytes."""
        self.integer(0, most, len(data), 8)
        self.front += data
        return self

    def text(self, data, most):
        """ConsumeRandomLengthString(most), ended by a backslash and a blank when shorter."""
        self.front += data.replace(b"\\", b"\\\\")
        if len(data) < most:
            self.front += b"\\ "
        return self

    def rest(self, data):
        """ConsumeRemainingBytes: must come last, after every integer."""
        self.front += data
        return self

    def build(self):
        return bytes(self.front) + bytes(reversed(self.back))


def hexbytes(text):
    return bytes.fromhex(text)


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if (crc ^ byte) & 1 else crc >> 1
            byte >>= 1
    return crc


def with_crc(data):
    crc = crc16(data)
    return data + bytes([crc & 0xFF, crc >> 8])


def lrc(data):
    return (-sum(data)) & 0xFF


def tcp(trans_id, body):
    return trans_id.to_bytes(2, "big") + b"\0\0" + len(body).to_bytes(2, "big") + body


def cp1251(text):
    return text.replace("\n", "\r\n").encode("cp1251")


def write(target, seeds):
    folder = CORPUS / target
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


# The queue's answer handler -------------------------------------------------------------------

PURPOSES = ["console", "registers", "search", "ping", "configread", "configwrite"]
TCP, RTU, ASCII, RTU_NOCRC = (False, False, False), (True, False, False), (True, True, False), (
    True, False, True)


class QueScript:
    """The steps of fuzz/que_answer.cpp, with the queue's length kept to pick a request."""

    def __init__(self, framing, ping_ticked=False, ping_function=0, time_out=300, attempts=3):
        self.input = Input()
        self.framing = framing
        self.queued = 0
        i = self.input
        i.integer(-5, 2000, time_out)
        i.boolean(False).integer(0, 6, attempts)
        i.boolean(ping_ticked)
        i.integer(-1, 5, ping_function)
        i.integer(0, 7, 2).uint8(0x01)  # device 01h
        i.uint32(100000)
        for flag in framing:
            i.boolean(flag)

    def step(self, number):
        self.input.integer(0, 13, number)
        return self

    def enqueue(self, pdu, value, purpose, addr=b"\x01"):
        self.step(0).input.taken_bytes(pdu, 260)
        if not addr:
            self.input.integer(0, 7, 0)
        else:
            self.input.integer(0, 7, 2).uint8(addr[0])
        self.input.int32(value).integer(0, 5, PURPOSES.index(purpose), 8)
        self.queued += 1
        return self

    def read(self, start, count, function, config=False):
        self.step(2 if config else 1).input.uint16(start)
        self.input.integer(0, 130, count, 2).integer(0, 5, function, 1)
        self.queued += 1
        return self

    def send(self):
        return self.step(3)

    def wait(self, ms):
        self.step(5).input.boolean(True).integer(0, 700, ms, 8)
        return self

    def raw_answer(self, frame):
        self.step(6).input.taken_bytes(frame, 300)
        return self

    def answer(self, index, rest, right=True, device=0x02, addressed=True, nested=None):
        """An answer shaped for the request at index; nested: the steps count of a config read."""
        self.step(7).input.integer(0, self.queued - 1, index, 8)
        if addressed:
            self.input.boolean(right)
        if not (addressed and right):
            self.input.uint8(device)
        self.input.taken_bytes(rest, 270)
        if nested is not None:
            self.input.integer(0, 3, nested)
        return self

    def done(self, count=1):
        self.queued -= count
        return self

    def ping(self):
        self.step(9)
        self.queued += 1
        return self

    def search(self, first, last):
        self.step(10).input.uint8(first).uint8(last)
        self.queued += 1
        return self

    def clear(self):
        self.step(12).input.boolean(False)
        self.queued = 0
        return self

    def build(self):
        return self.input.build()


def que_seeds():
    seeds = {}
    names = {TCP: "tcp", RTU: "rtu", ASCII: "ascii", RTU_NOCRC: "rtu-nocrc"}
    for framing, name in names.items():
        # Ten holding registers from address 0, answered in full.
        words = bytes(range(20))
        seeds[f"{name}-read"] = (QueScript(framing).read(0, 10, 3).send()
                                 .answer(0, b"\x03\x14" + words).done().build())
        # A read answered short, a read with an exception reply, then a time-out with repeats.
        seeds[f"{name}-short-exception-timeout"] = (
            QueScript(framing).read(0x10, 2, 3).send().answer(0, hexbytes("03 04 12 34")).done()
            .read(0, 1, 4).send().answer(0, hexbytes("84 02")).done()
            .read(5, 1, 3).send().wait(400).send().wait(400).send().wait(400).send().build())
        # Coils with an odd byte count; a single write echoed; a multiple write answered.
        seeds[f"{name}-coils-echo-write"] = (
            QueScript(framing).read(0, 19, 1).send().answer(0, hexbytes("01 03 CD 6B 05")).done()
            .enqueue(hexbytes("06 00 05 00 2A"), 0x2A, "registers").send()
            .answer(0, hexbytes("06 00 05 00 2A")).done()
            .enqueue(hexbytes("10 00 00 00 02 04 00 01 00 02"), 0, "configwrite").send()
            .answer(0, hexbytes("10 00 00 00 02")).done().build())
        # Answers from another device: asked to repeat, refused, undefined.
        seeds[f"{name}-wrong-device"] = (
            QueScript(framing).read(0, 1, 3).send().answer(0, b"\x05", right=False).send()
            .answer(0, b"\x83", right=False).done()
            .read(0, 2, 3).send().answer(0, hexbytes("03 02 00 01"), right=False).done().build())
        # A console request and its answer.
        seeds[f"{name}-console"] = (
            QueScript(framing).enqueue(hexbytes("01 03 00 00 00 01"), 0, "console", addr=b"")
            .send().answer(0, hexbytes("03 02 00 01"), addressed=False, device=0x01).done()
            .build())
        # The ping and a search of three identifiers.
        seeds[f"{name}-ping-search"] = (
            QueScript(framing, ping_ticked=True, ping_function=3).ping().send()
            .answer(0, hexbytes("03 02 00 07")).search(0x10, 0x12).build())
        # The configurator's read, whose answer is handled while its message box is open.
        seeds[f"{name}-config-read"] = (
            QueScript(framing).read(100, 3, 3, config=True).send()
            .answer(0, hexbytes("03 06 00 01 01 F4 00 00"), nested=1).done().read(0, 1, 3).send()
            .build())
    # Found by the fuzzer: a stray frame on the line while the configurator's box is open.
    seeds["rtu-stray-frame-in-config-box"] = (
        QueScript(RTU).read(100, 3, 3, config=True).send()
        .answer(0, hexbytes("03 06 00 01 01 F4 00 00"), nested=1).raw_answer(b"\x00").build())
    seeds["tcp-late-answer"] = (QueScript(TCP).read(0x10, 1, 3).send()
                                .raw_answer(hexbytes("00 07 00 00 00 05 01 03 02 12 34"))
                                .raw_answer(hexbytes("00 00 00 00 00")).clear()
                                .raw_answer(tcp(0, hexbytes("01 03 02 12 34"))).build())
    return seeds


# The TCP stream ----------------------------------------------------------------------------------

def tcp_seeds():
    answer = tcp(7, hexbytes("01 03 02 12 34"))
    exception = tcp(8, hexbytes("01 83 02"))
    write_answer = tcp(9, hexbytes("01 10 00 00 00 02"))
    broken = hexbytes("00 01 00 00 01 00") + bytes(10)

    def chunks(*parts, reconnect=None):
        i = Input()
        if reconnect is None:
            i.boolean(False)
        else:
            i.boolean(True).uint8(reconnect)
        for part in parts:
            i.taken_bytes(part, 600)
        return i.build()

    stream = answer + exception + write_answer
    return {
        "one-frame": chunks(answer),
        "three-frames-one-read": chunks(stream),
        "split-in-header": chunks(answer[:3], answer[3:]),
        "split-in-body": chunks(answer[:8], answer[8:] + exception),
        "byte-by-byte": chunks(*[bytes([b]) for b in exception]),
        "broken-header": chunks(answer + broken, write_answer),
        "longest-frame": chunks(tcp(1, b"\x01\x03\xFA" + bytes(250)) + tcp(2, b"\x01\x03")),
        "reconnect-on-first-frame": chunks(stream, write_answer, reconnect=0),
    }


# The serial buffers ------------------------------------------------------------------------------

def serial_seeds():
    def rtu(frame):
        return Input().integer(0, 2, 0).rest(frame).build()

    def ascii_buffer(buffer, no_check=False):
        return Input().integer(0, 2, 1).boolean(no_check).rest(buffer).build()

    def rtu_search(request, *chunks):
        seed = Input().integer(0, 3, 3).taken_bytes(request, 2)
        for chunk in chunks:
            seed.integer(1, 16, len(chunk), 8)
        return seed.rest(b"".join(chunks)).build()

    def request(addr, pdu):
        return Input().integer(0, 2, 2).taken_bytes(addr, 2).rest(pdu).build()

    # The receive step: a line (0 RTU, 1 RTU without the check, 2 ASCII, 3 ASCII without the
    # check), the request, then events: a request going out, a silence (and whether the thread's
    # loop looks at the buffer), or a chunk.
    def receive(line, sent, *events):
        seed = Input().integer(0, 4, 4).integer(0, 3, line).taken_bytes(sent, 8)
        for event in events:
            if event == "request":
                seed.integer(0, 7, 0)
            elif event in ("silence", "silence-loop"):
                seed.integer(0, 7, 1).boolean(event == "silence-loop")
            else:
                seed.integer(0, 7, 2).integer(1, 32, len(event), 8)
                seed.front += event
        return seed.build()

    answer = hexbytes("01 03 02 12 34")
    read = hexbytes("01 03 00 00 00 0A")
    read_frame = with_crc(read)
    return {
        "rtu-answer": rtu(with_crc(answer)),
        "rtu-ping": rtu(hexbytes("11 00 0D E0")),
        "rtu-read-request": rtu(hexbytes("01 03 00 00 00 0A C5 CD")),
        "rtu-bad-crc": rtu(hexbytes("01 03 02 12 34 00 00")),
        "ascii-answer": ascii_buffer(
            b":" + answer.hex().upper().encode() + b"%02X\r\n" % lrc(answer)
        ),
        "ascii-read-request": ascii_buffer(b":01030000000AF2\r\n"),
        "ascii-lower-case-odd": ascii_buffer(b":01030000000af\r\n", True),
        "ascii-noise-and-a-new-colon": ascii_buffer(b"\x11zz:0103:0103020001F9\r\n:01"),
        "ascii-blank-for-a-digit": ascii_buffer(b":010302 001F9\r\n"),
        "rtu-search-short-frame": rtu_search(b"\x01\x06", b"\x02\x05", b"\xC0\xD3"),
        "request-read": request(b"\x01", read[1:]),
        "request-console": request(b"", read),
        "request-empty": request(b"", b""),
        "receive-rtu-in-chunks": receive(
            0, read_frame, with_crc(answer)[:3], with_crc(answer)[3:], b"\x00\xff"
        ),
        "receive-no-check-silences": receive(
            1, read_frame, with_crc(answer), "silence", b"\x01\x03", "silence-loop", b"\x01"
        ),
        "receive-ascii-two-packets": receive(
            2, read_frame, b"\x11:0103020001F9\r\n:0103020001F9", b"\r\n", "request", b":\r\n"
        ),
    }


def console_seeds():
    return {
        "spaced": b"01 03 00 00 00 0A",
        "mixed": b"01 03 0a, x",
        "invalid-pair": b"ZZ0A",
        "odd": b"0A0",
        "write": b"01 10 00 00 00 02 04 00 01 00 02",
    }


def number_seeds():
    seeds = {}
    texts = {
        "dec-255": (b"255", 1, 2),
        "hex-ff": (b"FF", 2, 0),
        "dollar-dec": (b"$1F", 1, 2),
        "prefix-hex": (b"0x10", 2, 1),
        "leading-blank": (b" 12", 1, 1),
        "trailing-blank": (b"12 ", 1, 2),
        "negative": (b"-5", 1, 2),
        "all-ones-hex": (b"FFFFFFFF", 2, 1),
        "bin-byte": (b"11111111", 0, 2),
        "int-min": (b"-2147483648", 1, 0),
        "above-int": (b"4294967295", 1, 2),
        "bad": (b"XYZ", 2, 1),
    }
    for name, (text, base_from, base_to) in texts.items():
        i = Input().int32(-123456).uint16(0xFFFE).uint32(0x8000_0001)
        i.integer(-2, 40, 16).integer(-1, 3, base_from).integer(-1, 3, base_to)
        seeds[name] = i.rest(text).build()
    return seeds


# The files ---------------------------------------------------------------------------------------

SETTINGS = cp1251("""[main]
LastAddr=COM1
LastDev=01
Cmnds="01 03 00 00 00 0A"\x0c"01 06 00 05 00 2A"\x0c0110000000020400010002
TimeOut=300
MaxAttempts=5
Width=485
Height=520
Speed=6
Parity=0
pingFnc=0
CRC=1
ASCII=0
DevFrmt=2
[Reg1]
frmtAddr=2
frmtVal=3
Addr=0
Cnt=10
AddrFrmt=2
CntFrmt=1
Func=2
File=RegOut.txt
Cycle=300
[cfgr]
ConfigFileEdit1=dev_config.txt
ConfigFileEdit2=dev_config.txt
Func=2
Addr=0
Cnt=10
""")

SETTINGS_ODD = cp1251("""; written by hand
[MAIN]
speed = 3
TimeOut=0x1F4
MaxAttempts=abc
Width=$200
[reg1]
frmtAddr=7
frmtVal=-1
Func=9
[Reg1]
Cnt=20
""")

LANGUAGE = cp1251("""[intf]
Адрес:=Address:
Ping func. =Ping func.
Регистры=Registers
Команды=Commands
Конфигуратор=Configurator
Поиск=Search
Ошибки=Errors
[txt]
Неверный идентификатор устройства!
Файл [
] существует. Перезаписать?
Ошибка записи файла
-
-
В очереди:
Отправлено:
Тайм-аутов:
Повторов:
Неопределено:
Слишком много регистров, максимум
Создан файл конфигурации
""")

LANGUAGE_SHORT = cp1251("""[txt]
Bad device id = message 0
File [

 Queued:
""")

CONFIG = cp1251("""[3]
100=1
101=500
102=0
200=7
""")

CONFIG_TABLES = cp1251("""[1]
0=1
1=0
2=1
[0x4]
65535=$FFFF
0=-1
[03]
10=1
x0B=2
12=abc
""")

CONFIG_BAD = cp1251("""[5]
1=1
""")


def ini_seeds():
    def ini(text):
        return Input().text(text, 4000).build()

    return {
        "settings": ini(SETTINGS),
        "settings-by-hand": ini(SETTINGS_ODD),
        "language": ini(LANGUAGE),
        "config": ini(CONFIG),
        "config-tables": ini(CONFIG_TABLES),
        "lines-without-sections": ini(b"no section\r\nkey=value\n\r\n[a]\rb\r\n[ ]\r\n"),
        "names-twice-and-comments": ini(
            b"[A]\r\nk=1\r\n;k=2\r\n\r\n[b]\r\n [a] \r\n K = 3 \r\nj=\r\n=4\r\n\r\n"
        ),
    }


def settings_seeds():
    return {"settings": SETTINGS, "settings-by-hand": SETTINGS_ODD, "empty": b""}


def translation_seeds():
    def language(probe, text):
        return Input().text(probe.encode(), 40).rest(text).build()

    return {
        "language": language("Адрес:", LANGUAGE),
        "short-messages": language("Label1=", LANGUAGE_SHORT),
        "hint-with-line-break": language("COM #\r\nhost/IP(:port)", LANGUAGE),
    }


def config_seeds():
    def config(text, write_all):
        return Input().boolean(write_all).rest(text).build()

    return {
        "example": config(CONFIG, False),
        "example-all": config(CONFIG, True),
        "tables": config(CONFIG_TABLES, True),
        "bad-section": config(CONFIG_BAD, False),
    }


def history_seeds():
    def history(*entries):
        i = Input().boolean(True)
        for entry in entries:
            i.text(entry, 80)
        return i.build()

    def stored(text):
        return Input().boolean(False).rest(text).build()

    return {
        "requests": history(b"01 03 00 00 00 0A", b"01060005002A", b"0110000000020400010002"),
        "quotes-and-empty": history(b'say "hi"', b"", b"\x0c"),
        "stored": stored(b'"01 03 00 00 00 0A"\x0c"01 06 00 05 00 2A"\x0c01100000'),
        "stored-unclosed": stored(b'  a  "b ""c"" d'),
    }


PROJECT = """[link]
address = 127.0.0.1:1502
device = 1

[tab Status]
function = 3
start = 0
count = 10
format = f32-cdab

[register 3:0]
name = Temperature
unit = °C
scale = 0.1
enum = 4097=Auto; 2=Manual
bits = 0=Run; 4-7=Mode

[register 3:2-3]
name = Counter
type = u32-abcd
access = ro

[check range]
read = 3:0
expect = 400..420
within = 2000

[check mask]
read = 3:4
expect = mask 0xF000 0x1000

[check write]
write = 1:3 1

[check exception]
request = 03 00 C8 00 01
exception = 2
"""


def project_seeds():
    return {
        "project": PROJECT.encode("utf-8"),
        "maker-csv": b'Unit;Address;Name;Scale;Type\r\nV;40001;"Voltage, L1";0.1;u16\r\n'
        b"kWh;30011-30012;Energy;;u32-abcd\r\n",
        "bad-line": b"[tab]\ncount = 3\nfunction = 9\n",
    }


def main():
    write("que_answer", que_seeds())
    write("tcp_cutter", tcp_seeds())
    write("serial_frames", serial_seeds())
    write("console_line", console_seeds())
    write("number_texts", number_seeds())
    write("ini_file", ini_seeds())
    write("settings_load", settings_seeds())
    write("translation", translation_seeds())
    write("config_file", config_seeds())
    write("command_history", history_seeds())
    write("project_file", project_seeds())


if __name__ == "__main__":
    main()
