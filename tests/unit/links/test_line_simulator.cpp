// The serial line simulator of the test support: its fault scripts, its timing, every fault as
// the far end sees it, and exchanges of the real serial I/O thread and the queue over a faulty
// line, against a scripted device and against pymodbus.
#include "support/line_simulator.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/clock.h"
#include "engine/timing.h"
#include "engine/unit_que.h"
#include "engine/unit_utils.h"
#include "links/unit_COMthread.h"
#include "support/fake_que_ports.h"
#include "support/manual_dispatcher.h"
#include "support/modbus_peers.h"
#include "support/peer_process.h"
#include "support/pty_pair.h"

namespace vorbel::test {
namespace {

using namespace std::chrono_literals;
using TSteady = std::chrono::steady_clock;

TBytes Bytes(std::string_view hex) {
  return HexToBytes(KeepHexDigits(hex));
}

TBytes WithCrc(TBytes frame) {
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

TBytes Text(std::string_view text) {
  return TBytes(text.begin(), text.end());
}

double Ms(std::chrono::nanoseconds d) {
  return static_cast<double>(d.count()) / 1e6;
}

// Everything a fault holds, for comparing and for readable failures.
std::string Describe(const TLineFault& f) {
  std::ostringstream out;
  out << (f.Direction == TLineDirection::ToPeer ? "request " : "answer ") << f.Frame << " kind "
      << static_cast<int>(f.Kind) << " byte " << f.Byte << " mask " << int{f.Mask} << " noise ["
      << HexDump(f.Noise) << "] chars " << f.Chars << " delay " << f.Delay.count() << " until "
      << f.UntilOtherSide << " address " << int{f.Address};
  return out.str();
}

TEST(FaultScript, ReadsEveryFaultKind) {
  const auto fault = [](TLineDirection direction, int frame, TFaultKind kind) {
    TLineFault f;
    f.Direction = direction;
    f.Frame = frame;
    f.Kind = kind;
    return f;
  };
  constexpr auto kAnswer = TLineDirection::ToProgram;
  constexpr auto kRequest = TLineDirection::ToPeer;
  struct TRow {
    const char* Script;
    std::vector<TLineFault> Faults;
  };
  std::vector<TRow> rows;
  {
    TLineFault f = fault(kAnswer, 2, TFaultKind::FlipBits);
    f.Byte = 2;
    f.Mask = 0x08;
    rows.push_back({"answer 2: flip bit 3 of byte 2", {f}});
  }
  {
    TLineFault f = fault(kRequest, 1, TFaultKind::DropByte);
    rows.push_back({"request 1:drop byte 0", {f}});
  }
  {
    TLineFault f = fault(kAnswer, 1, TFaultKind::NoiseBefore);
    f.Noise = {0x00, 0xFF, 0x11};
    rows.push_back({"answer 1: noise before 00 ff 0x11", {f}});
    f.Kind = TFaultKind::NoiseAfter;
    f.Noise = {0x0A};
    rows.push_back({"answer 1: noise after A", {f}});
  }
  {
    TLineFault f = fault(kAnswer, 3, TFaultKind::Gap);
    f.Chars = 3.5;
    f.Byte = 4;
    rows.push_back({"answer 3: gap 3.5 chars before byte 4", {f}});
  }
  {
    TLineFault f = fault(kAnswer, 1, TFaultKind::Duplicate);
    rows.push_back({"answer 1: duplicate", {f}});
    f.Delay = 20ms;
    rows.push_back({"answer 1: duplicate after 20 ms", {f}});
    f.Delay = 0ms;
    f.UntilOtherSide = true;
    rows.push_back({"answer 1: duplicate at next request", {f}});
  }
  {
    TLineFault f = fault(kAnswer, 1, TFaultKind::Delay);
    f.Delay = 400ms;
    rows.push_back({"answer 1: delay 400 ms", {f}});
    TLineFault g = fault(kRequest, 2, TFaultKind::Delay);
    g.UntilOtherSide = true;
    rows.push_back({"request 2: delay until next answer", {g}});
  }
  {
    TLineFault f = fault(kAnswer, 1, TFaultKind::OtherDevice);
    f.Address = 0x7F;
    TLineFault g = fault(kAnswer, 1, TFaultKind::DropByte);
    g.Byte = 1;
    TLineFault h = fault(kRequest, 12, TFaultKind::OtherDevice);
    h.Address = 0x02;
    rows.push_back({"answer 1: address 7F", {f}});
    rows.push_back({" answer 1: drop byte 1;\n\n request 12 : address 02 ;", {g, h}});
  }
  rows.push_back({"", {}});

  for (const auto& row : rows) {
    SCOPED_TRACE(row.Script);
    std::vector<std::string> got;
    for (const TLineFault& f : ParseFaultScript(row.Script))
      got.push_back(Describe(f));
    std::vector<std::string> expected;
    for (const TLineFault& f : row.Faults)
      expected.push_back(Describe(f));
    EXPECT_EQ(got, expected);
  }
}

TEST(FaultScript, NamesTheEntryThatDoesNotRead) {
  for (const char* entry : {
           "answer 0: drop byte 1",           // frames count from 1
           "reply 1: drop byte 1",            // neither direction
           "answer 1 drop byte 1",            // no colon
           "answer x: drop byte 1",           // no frame number
           "answer 1: flip bit 8 of byte 0",  // a byte has bits 0 to 7
           "answer 1: flip bit 3 byte 0",     // "of" missing
           "answer 1: drop byte -1",          // no such byte
           "answer 1: gap 0 chars before byte 1",
           "answer 1: gap 2 before byte 1",
           "answer 1: delay until next answer",  // an answer waits for a request
           "request 1: duplicate at next request",
           "answer 1: delay -5 ms",
           "answer 1: delay 5",
           "answer 1: noise before",
           "answer 1: noise before 123",
           "answer 1: address 100",
           "answer 1: drop byte 1 more",
           "answer 1: shuffle",
       }) {
    SCOPED_TRACE(entry);
    try {
      ParseFaultScript(std::string("answer 1: drop byte 0; ") + entry);
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(entry), std::string::npos) << e.what();
    }
  }
}

// The bytes that come out of a far end, each with the moment its read returned.
struct TArrivals {
  TBytes Bytes;
  std::vector<TSteady::time_point> At;
};

TArrivals ReadArrivals(const TFarEnd& end, std::size_t count, std::chrono::milliseconds limit) {
  TArrivals got;
  const auto deadline = TSteady::now() + limit;
  std::array<std::uint8_t, 512> buffer{};
  while (got.Bytes.size() < count && TSteady::now() < deadline) {
    pollfd p{end.Fd(), POLLIN, 0};
    poll(&p, 1, 5);
    const ssize_t n = read(end.Fd(), buffer.data(), buffer.size());
    const auto now = TSteady::now();
    for (ssize_t i = 0; i < n; ++i) {
      got.Bytes.push_back(buffer[static_cast<std::size_t>(i)]);
      got.At.push_back(now);
    }
  }
  return got;
}

// The rate is the slope of the characters received over time, fitted to every read. A read that
// comes late finds the characters that have come meanwhile, so a loaded machine does not bend
// the line; only a late simulator would, and it catches up.
TEST(LineTiming, CarriesCharactersAtTheRateOfTheLine) {
  struct TRow {
    const char* Name;
    bool Parity;
    double PerSecond;
  };
  const std::vector<TRow> rows{{"9600 8N1: 10 bits", false, 960.0},
                               {"9600 8E1: 11 bits", true, 9600.0 / 11}};
  constexpr std::size_t kChars = 480;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TLineSimulator line({9600, row.Parity, false});
    TFarEnd program = TFarEnd::OpenDevice(line.ProgramPath());
    TFarEnd peer = TFarEnd::OpenDevice(line.PeerPath());
    peer.Write(TBytes(kChars, 0x55));
    const TArrivals got = ReadArrivals(program, kChars, 5s);
    ASSERT_EQ(got.Bytes.size(), kChars);

    double st = 0, sc = 0, stt = 0, stc = 0;
    const auto t0 = got.At.front();
    for (std::size_t i = 0; i < got.At.size(); ++i) {
      const double t = std::chrono::duration<double>(got.At[i] - t0).count();
      const auto c = static_cast<double>(i + 1);
      st += t;
      sc += c;
      stt += t * t;
      stc += t * c;
    }
    const auto n = static_cast<double>(got.At.size());
    const double rate = (n * stc - st * sc) / (n * stt - st * st);
    EXPECT_NEAR(rate, row.PerSecond, row.PerSecond * 0.03);

    // On the line's own clock the frame is exactly its characters long.
    ASSERT_TRUE(line.WaitForFrames(TLineDirection::ToProgram, 1, 2s));
    const auto frames = line.Frames(TLineDirection::ToProgram);
    ASSERT_EQ(frames.size(), 1U);
    EXPECT_EQ(frames[0].End - frames[0].Start, line.CharTime() * static_cast<int>(kChars));
    EXPECT_EQ(line.CharTime(), std::chrono::nanoseconds(row.Parity ? 1145833 : 1041666));
  }
}

// A silence of more than 1.5 characters ends a frame on the line: the gaps here are exact,
// since the simulator plans every character.
TEST(LineTiming, SilenceAboveOneAndAHalfCharactersStartsAFrame) {
  struct TRow {
    double Gap;
    std::vector<TBytes> Frames;
  };
  const TBytes sent = Bytes("01 03 02 00 01 79 84");
  const std::vector<TRow> rows{
      {1.4, {sent}},
      {1.6, {Bytes("01 03 02"), Bytes("00 01 79 84")}},
      {40, {Bytes("01 03 02"), Bytes("00 01 79 84")}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Gap);
    TLineFault gap;
    gap.Kind = TFaultKind::Gap;
    gap.Byte = 3;
    gap.Chars = row.Gap;
    TLineSimulator line({19200, false, false}, {gap});
    TFarEnd program = TFarEnd::OpenDevice(line.ProgramPath());
    TFarEnd peer = TFarEnd::OpenDevice(line.PeerPath());
    peer.Write(sent);
    EXPECT_EQ(program.Read(sent.size(), 2s), sent);
    ASSERT_TRUE(line.WaitForFrames(TLineDirection::ToProgram, row.Frames.size(), 2s));
    const auto frames = line.Frames(TLineDirection::ToProgram);
    std::vector<TBytes> bytes;
    for (const auto& f : frames)
      bytes.push_back(f.Bytes);
    EXPECT_EQ(bytes, row.Frames);
    if (frames.size() == 2) {
      EXPECT_NEAR(frames[1].SilenceChars, row.Gap, 1e-3);
    }
  }
}

// The silence between a request and its answer, taken on the line as one wire.
TEST(LineTiming, ReportsTheSilenceBeforeTheAnswer) {
  TLineSimulator line({9600, false, false});
  TFarEnd program = TFarEnd::OpenDevice(line.ProgramPath());
  TFarEnd peer = TFarEnd::OpenDevice(line.PeerPath());
  const TBytes request = Bytes("01 03 00 00 00 01 84 0A");
  program.Write(request);
  ASSERT_EQ(peer.Read(request.size(), 2s), request);
  std::this_thread::sleep_for(50ms);
  peer.Write(Bytes("01 03 02 00 01 79 84"));
  ASSERT_EQ(program.Read(7, 2s).size(), 7U);
  ASSERT_TRUE(line.WaitForFrames(TLineDirection::ToProgram, 1, 2s));
  const auto frames = line.Frames();
  ASSERT_EQ(frames.size(), 2U);
  EXPECT_EQ(frames[0].Direction, TLineDirection::ToPeer);
  EXPECT_EQ(frames[0].Bytes, request);
  EXPECT_EQ(frames[1].Direction, TLineDirection::ToProgram);
  // The peer wrote at least 50 ms after the request's last character had reached it.
  const double charMs = Ms(line.CharTime());
  EXPECT_GE(frames[1].SilenceChars, 50 / charMs);
  EXPECT_NEAR(Ms(frames[1].Start - frames[0].End), frames[1].SilenceChars * charMs, 1e-3);
}

struct TFaultRow {
  const char* Name;
  const char* Script;
  bool Ascii;
  TLineDirection Direction;       // where the frames go
  std::vector<TBytes> Sent;       // one after the other, each once the previous is over
  TBytes Received;                // everything the far end gets
  std::vector<TBytes> OnTheLine;  // the frames as the simulator reports them
  // The character of Received at this index cannot come sooner than NotBeforeChars character
  // times after the last frame was written: it waits for a gap or a delay. Lower bounds only,
  // which a loaded machine cannot break.
  std::size_t LateIndex = 0;
  double NotBeforeChars = 0;
};

const TBytes kAnswer = Bytes("01 03 02 00 01 79 84");
const TBytes kRequest = Bytes("01 03 00 00 00 01 84 0A");
constexpr auto kToProgram = TLineDirection::ToProgram;

const std::vector<TFaultRow> kFaultRows{
    {"flip",
     "answer 1: flip bit 3 of byte 2",
     false,
     kToProgram,
     {kAnswer},
     Bytes("01 03 0A 00 01 79 84"),
     {Bytes("01 03 0A 00 01 79 84")}},
    {"drop",
     "answer 1: drop byte 4",
     false,
     kToProgram,
     {kAnswer},
     Bytes("01 03 02 00 79 84"),
     {Bytes("01 03 02 00 79 84")}},
    {"noise before, no silence between",
     "answer 1: noise before 00 FF",
     false,
     kToProgram,
     {kAnswer},
     Bytes("00 FF 01 03 02 00 01 79 84"),
     {Bytes("00 FF 01 03 02 00 01 79 84")}},
    {"noise after",
     "answer 1: noise after 11 22",
     false,
     kToProgram,
     {kAnswer},
     Bytes("01 03 02 00 01 79 84 11 22"),
     {Bytes("01 03 02 00 01 79 84 11 22")}},
    {"gap inside",
     "answer 1: gap 20 chars before byte 3",
     false,
     kToProgram,
     {kAnswer},
     kAnswer,
     {Bytes("01 03 02"), Bytes("00 01 79 84")},
     3,
     24},
    {"duplicate",
     "answer 1: duplicate",
     false,
     kToProgram,
     {kAnswer},
     Bytes("01 03 02 00 01 79 84 01 03 02 00 01 79 84"),
     {kAnswer, kAnswer},
     7,
     3.5 + 8},
    {"duplicate later",
     "answer 1: duplicate after 100 ms",
     false,
     kToProgram,
     {kAnswer},
     Bytes("01 03 02 00 01 79 84 01 03 02 00 01 79 84"),
     {kAnswer, kAnswer},
     7,
     7 + 96 + 1},
    {"delay", "answer 1: delay 150 ms", false, kToProgram, {kAnswer}, kAnswer, {kAnswer}, 0, 144},
    {"another device, CRC made right",
     "answer 1: address 05",
     false,
     kToProgram,
     {kAnswer},
     WithCrc(Bytes("05 03 02 00 01")),
     {WithCrc(Bytes("05 03 02 00 01"))}},
    {"another device in ASCII, LRC made right",
     "answer 1: address 05",
     true,
     kToProgram,
     {Text("\x01:0103020001F9\r\n")},
     Text("\x01:0503020001F5\r\n"),
     {Text("\x01:0503020001F5\r\n")}},
    {"only the frame named",
     "answer 2: drop byte 0",
     false,
     kToProgram,
     {kAnswer, kAnswer},
     Bytes("01 03 02 00 01 79 84 03 02 00 01 79 84"),
     {kAnswer, Bytes("03 02 00 01 79 84")}},
    {"a request",
     "request 1: flip bit 0 of byte 0",
     false,
     TLineDirection::ToPeer,
     {kRequest},
     Bytes("00 03 00 00 00 01 84 0A"),
     {Bytes("00 03 00 00 00 01 84 0A")}},
};

TEST(LineFaults, EachFaultAsTheFarEndSeesIt) {
  for (const auto& row : kFaultRows) {
    SCOPED_TRACE(row.Name);
    TLineSimulator line({9600, false, row.Ascii}, ParseFaultScript(row.Script));
    TFarEnd program = TFarEnd::OpenDevice(line.ProgramPath());
    TFarEnd peer = TFarEnd::OpenDevice(line.PeerPath());
    TFarEnd& from = row.Direction == kToProgram ? peer : program;
    TFarEnd& to = row.Direction == kToProgram ? program : peer;
    TSteady::time_point written;
    for (std::size_t i = 0; i < row.Sent.size(); ++i) {
      written = TSteady::now();
      from.Write(row.Sent[i]);
      ASSERT_TRUE(line.WaitForFrames(row.Direction, i + 1, 2s));
    }
    const TArrivals got = ReadArrivals(to, row.Received.size(), 3s);
    EXPECT_EQ(got.Bytes, row.Received);
    EXPECT_TRUE(to.ReadFor(20ms).empty());
    if (row.NotBeforeChars > 0 && row.LateIndex < got.At.size()) {
      EXPECT_GE(Ms(got.At[row.LateIndex] - written), row.NotBeforeChars * Ms(line.CharTime()));
    }

    ASSERT_TRUE(line.WaitForFrames(row.Direction, row.OnTheLine.size(), 2s));
    std::vector<TBytes> frames;
    for (const auto& f : line.Frames(row.Direction))
      frames.push_back(f.Bytes);
    EXPECT_EQ(frames, row.OnTheLine);
    EXPECT_EQ(line.Received(row.Direction), static_cast<int>(row.Sent.size()));
  }
}

// Held frames wait for the other side's next frame: a late answer that comes only after the
// program's next request, or a duplicate that comes then.
TEST(LineFaults, HeldUntilTheOtherSideSendsAgain) {
  struct TRow {
    const char* Name;
    const char* Script;
    TBytes BeforeTheRequest;
    TBytes AfterTheRequest;
  };
  const std::vector<TRow> rows{
      {"delay until next request", "answer 1: delay until next request", {}, kAnswer},
      {"duplicate at next request", "answer 1: duplicate at next request", kAnswer, kAnswer},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    TLineSimulator line({19200, false, false}, ParseFaultScript(row.Script));
    TFarEnd program = TFarEnd::OpenDevice(line.ProgramPath());
    TFarEnd peer = TFarEnd::OpenDevice(line.PeerPath());
    peer.Write(kAnswer);
    EXPECT_EQ(program.ReadFor(100ms), row.BeforeTheRequest);
    program.Write(kRequest);
    EXPECT_EQ(peer.Read(kRequest.size(), 2s), kRequest);
    EXPECT_EQ(program.Read(row.AfterTheRequest.size(), 2s), row.AfterTheRequest);
    ASSERT_TRUE(line.WaitForFrames(kToProgram, 1 + (row.BeforeTheRequest.empty() ? 0 : 1), 2s));
    ASSERT_TRUE(line.WaitForFrames(TLineDirection::ToPeer, 1, 2s));
    const auto frames = line.Frames();
    ASSERT_FALSE(frames.empty());
    // The held frame went on the line after the request had begun.
    const auto requestStart = line.Frames(TLineDirection::ToPeer).at(0).Start;
    EXPECT_GE(line.Frames(kToProgram).back().Start, requestStart);
  }
}

#ifdef VORBEL_LINE_SIM
TEST(LineSimulatorProgram, PrintsReadyAndEveryFrame) {
  TPeerProcess sim({VORBEL_LINE_SIM, "--baud", "19200", "--faults", "answer 1: address 05"});
  const auto ready = sim.WaitForLine("READY ", 10s);
  ASSERT_TRUE(ready);
  std::istringstream paths(*ready);
  std::string programPath, peerPath;
  paths >> programPath >> peerPath;
  TFarEnd program = TFarEnd::OpenDevice(programPath);
  TFarEnd peer = TFarEnd::OpenDevice(peerPath);
  program.Write(kRequest);
  EXPECT_EQ(peer.Read(kRequest.size(), 2s), kRequest);
  peer.Write(kAnswer);
  const TBytes other = WithCrc(Bytes("05 03 02 00 01"));
  EXPECT_EQ(program.Read(other.size(), 2s), other);

  const auto request = sim.WaitForLine("request +", 5s);
  ASSERT_TRUE(request);
  EXPECT_NE(request->find(HexDump(kRequest)), std::string::npos) << *request;
  const auto answer = sim.WaitForLine("answer +", 5s);
  ASSERT_TRUE(answer);
  EXPECT_NE(answer->find(HexDump(other)), std::string::npos) << *answer;
  sim.Stop();
}

TEST(LineSimulatorProgram, RefusesAScriptThatDoesNotRead) {
  TPeerProcess sim({VORBEL_LINE_SIM, "--faults", "answer 1: shuffle"});
  EXPECT_EQ(sim.WaitForLine("READY ", 10s), std::nullopt);
}
#endif

// A Modbus RTU device on the peer's end, laid out as the test slaves are: device 1, holding
// register n holds 1000h + n, read with 03h. It takes a request once its CRC matches, or, from a
// master whose check sum is switched off, once its six bytes are in; after a silence it drops
// what it has, as a device does. The silence is 20 ms, or 250 ms without check sums: at 1200
// bit/s a stall of the simulator's thread on a loaded machine could otherwise make one inside the
// request, which then never comes whole. Its answers always carry their CRC.
//
// It answers 50 ms after a request, as devices take their time. Two frames that follow each other
// closely (a late answer the simulator lets go and the next answer behind it) would otherwise be
// 3.5 characters apart, and on a loaded machine the I/O thread, which tests its whole buffer
// after each chunk of bytes, might read the end of one and the start of the other in one chunk
// and recognise neither.
class TScriptedDevice {
 public:
  TScriptedDevice(const std::string& path, bool noCheck)
      : FNoCheck(noCheck), FEnd(TFarEnd::OpenDevice(path)), FThread([this] { Run(); }) {}
  ~TScriptedDevice() {
    FStop = true;
    FThread.join();
  }
  TScriptedDevice(const TScriptedDevice&) = delete;
  TScriptedDevice& operator=(const TScriptedDevice&) = delete;

 private:
  void Run() {
    TBytes buffer;
    while (!FStop) {
      const TBytes got = FEnd.Read(1, FNoCheck ? 250ms : 20ms);
      TBytes body;
      if (got.empty()) {
        buffer.clear();
        continue;
      }
      buffer.insert(buffer.end(), got.begin(), got.end());
      if (FNoCheck) {
        if (buffer.size() < 6) continue;
        body = buffer;
      } else {
        if (buffer.size() < 4 || WithCrc(TBytes(buffer.begin(), buffer.end() - 2)) != buffer)
          continue;
        body.assign(buffer.begin(), buffer.end() - 2);
      }
      buffer.clear();
      if (body.size() != 6 || body[0] != TSlaveLayout::kDeviceId || body[1] != 0x03) continue;
      const auto start = static_cast<std::uint16_t>(body[2] << 8 | body[3]);
      const auto count = static_cast<std::uint16_t>(body[4] << 8 | body[5]);
      TBytes answer{body[0], 0x03, static_cast<std::uint8_t>(2 * count)};
      for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint16_t value = TSlaveLayout::Register(static_cast<std::uint16_t>(start + i));
        answer.push_back(static_cast<std::uint8_t>(value >> 8));
        answer.push_back(static_cast<std::uint8_t>(value & 0xFF));
      }
      std::this_thread::sleep_for(50ms);
      FEnd.Write(WithCrc(answer));
    }
  }

  const bool FNoCheck;
  TFarEnd FEnd;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

std::string WithoutStamp(const std::string& line) {
  const auto end = line.find("] ");
  return end == std::string::npos ? line : line.substr(end + 2);
}

// The registers from start as the test slaves hold them.
TRegArray Registers(std::uint16_t start, std::uint16_t count) {
  TRegArray values;
  for (std::uint16_t i = 0; i < count; ++i) {
    const auto address = static_cast<std::uint16_t>(start + i);
    values.push_back({address, TSlaveLayout::Register(address)});
  }
  return values;
}

enum class TPeer { Scripted, Pymodbus };

// The program's side: the real serial I/O thread on the simulator's program end, the real queue
// behind it with the system clock the thread also keeps time by, and the window's send step run
// at every millisecond of pumping and whenever the thread is ready for a frame.
class LineExchange : public ::testing::Test, public ICOMthreadHost {
 protected:
  void SetUp() override {
    Que.ErrorLog = &Errors;
    Que.Registers = &Monitor;
    Que.Framing = {true, false, false};
  }

  // What went over the line and what the program wrote, for a failure to show.
  void TearDown() override {
    if (!HasFailure() || !Line) return;
    std::ostringstream out;
    for (const auto& f : Line->Frames())
      out << (f.Direction == TLineDirection::ToPeer ? "request " : "answer  ") << Ms(f.Start)
          << " ms +" << f.SilenceChars << " chars: " << HexDump(f.Bytes) << "\n";
    for (const std::string& line : PlainLines)
      out << "I/O thread: " << line << "\n";
    for (const std::string& line : Errors.Lines)
      out << "queue: " << line << "\n";
    ADD_FAILURE() << "the line:\n" << out.str();
  }

  void Open(const TLineSettings& settings, const char* script, TPeer peer = TPeer::Scripted,
            bool noCheck = false) {
    Line = std::make_unique<TLineSimulator>(settings, ParseFaultScript(script));
    if (peer == TPeer::Scripted)
      Device = std::make_unique<TScriptedDevice>(Line->PeerPath(), noCheck);
    else
      Pymodbus = std::make_unique<TPymodbusPeer>(TPeerFraming::pfRtu, Line->PeerPath());
    Que.Framing.NoCRC = noCheck;
    Thread = std::make_unique<TCOMthread>(Dispatcher, *this, Timing);
    Thread->FPortName = Line->ProgramPath();
    Thread->FBaudRate = settings.BaudRate;
    Thread->FNoCheck = noCheck;
    Thread->Start();
    ASSERT_TRUE(Dispatcher.PumpUntil([&] { return Online; }));
  }

  // Pumps, with a send step every millisecond as the window's timer does, until the queue is
  // empty.
  bool RunUntilIdle(std::chrono::milliseconds limit = 10s) {
    return Dispatcher.PumpUntil(
        [&] {
          SendStep();
          return Que.QueuedCount() == 0;
        },
        limit);
  }

  std::vector<std::string> ErrorTexts() const {
    std::vector<std::string> texts;
    for (const std::string& line : Errors.Lines)
      texts.push_back(WithoutStamp(line));
    return texts;
  }

  // The answers on the line, once that many are over.
  std::vector<TBytes> Answers(std::size_t count) const {
    EXPECT_TRUE(Line->WaitForFrames(TLineDirection::ToProgram, count, 2s));
    std::vector<TBytes> frames;
    for (const auto& f : Line->Frames(TLineDirection::ToProgram))
      frames.push_back(f.Bytes);
    return frames;
  }

  void ExpectRepeatAfterTheFlippedBit() {
    TBytes damaged = WithCrc(Bytes("01 03 04 10 10 10 11"));
    damaged[3] ^= 0x08;
    EXPECT_EQ(PlainLines, std::vector<std::string>{"TimeOut, buffer: [" + HexDump(damaged) + "]"});
    EXPECT_EQ(Monitor.Stored, std::vector<TRegArray>{Registers(0x10, 2)});
    EXPECT_EQ(Que.Repeats(), 1);
    EXPECT_EQ(Que.Sent(), 2);
    EXPECT_EQ(Que.UnDef(), 0);
    EXPECT_TRUE(Errors.Lines.empty());
    EXPECT_EQ(Window.Indicator(), colors::Green);
  }

  void SendStep() {
    if (!Online || !Thread || Thread->State() != TTransferState::tsReady) return;
    if (const auto frame = Que.SendTick()) Thread->SendFrame(*frame);
  }

  void SetOnline(bool online) override { Online = online; }
  void StartOfflineBlink() override {}
  void AppendPlainErrorLine(const std::string& line) override { PlainLines.push_back(line); }
  void LogError(const std::string& text) override { Que.LogError(text); }
  void CountUndefined() override { Que.CountUndefined(); }
  void ShowMessage(const std::string&) override {}
  void AppendCaptionMark(const std::string& mark) override { Marks.push_back(mark); }
  void DeliverFrame(const TBytes& frame) override { Que.HandleAnswer(frame); }
  void ReadyForFrame() override { SendStep(); }

  TManualDispatcher Dispatcher;
  TSystemClock Clock;
  TTiming Timing;
  vorbel::testing::FakeQueWindow Window;
  vorbel::testing::FakeErrorLog Errors;
  vorbel::testing::FakeRegisterMonitor Monitor;
  TQue Que{Window, Clock, Timing};
  bool Online = false;
  std::vector<std::string> PlainLines;
  std::vector<std::string> Marks;
  std::unique_ptr<TLineSimulator> Line;
  std::unique_ptr<TScriptedDevice> Device;
  std::unique_ptr<TPymodbusPeer> Pymodbus;
  std::unique_ptr<TCOMthread> Thread;  // last: it ends before the line and the queue go
};

// The device answers the first read too late: the program has given it up and sent the next
// read when the answer comes (the simulator holds it until that request). The late answer is
// taken for the next read, whose byte count it does not have, and refused; nothing is stored
// from it. The next read's own answer follows right after it and is taken on its own, since a
// delivered frame leaves the I/O thread's buffer; then the third read is answered and stored.
TEST_F(LineExchange, LateAnswerAfterAGiveUpIsNotStored) {
  Timing.TimeOut = 250;
  Timing.MaxAttempts = 1;
  Open({9600, false, false}, "answer 1: delay until next request");
  Que.EnqueueRead(0x0000, 2, 0x03);
  Que.EnqueueRead(0x0010, 3, 0x03);
  Que.EnqueueRead(0x0020, 3, 0x03);
  ASSERT_TRUE(RunUntilIdle());

  EXPECT_EQ(Monitor.Stored, (std::vector<TRegArray>{Registers(0x10, 3), Registers(0x20, 3)}));
  EXPECT_EQ(ErrorTexts(), (std::vector<std::string>{
                              "Time out 00 on fnc=03 query: 03 00 00 00  02 ",
                              "01 03 04 10  00 10 01  on fnc=03",
                          }));
  EXPECT_EQ(Que.UnDef(), 1);
  EXPECT_EQ(Que.TimeOuts(), 1);
  EXPECT_EQ(Que.Sent(), 3);
  EXPECT_TRUE(PlainLines.empty());
  // The first answer went on the line after the second request had begun.
  ASSERT_TRUE(Line->WaitForFrames(TLineDirection::ToProgram, 1, 2s));
  const auto late = Line->Frames(TLineDirection::ToProgram).at(0);
  EXPECT_EQ(late.Bytes, WithCrc(Bytes("01 03 04 10 00 10 01")));
  EXPECT_GE(late.Start, Line->Frames(TLineDirection::ToPeer).at(1).Start);
}

// A bit flipped on the line breaks the CRC: the I/O thread never delivers the answer and reports
// its buffer at the time-out; the queue repeats the read, and the repeat's answer is stored.
TEST_F(LineExchange, FlippedBitEndsInATimeOutAndARepeat) {
  Timing.TimeOut = 250;
  Timing.MaxAttempts = 3;
  Open({9600, false, false}, "answer 1: flip bit 3 of byte 3");
  Que.EnqueueRead(0x0010, 2, 0x03);
  ASSERT_TRUE(RunUntilIdle());
  ExpectRepeatAfterTheFlippedBit();
}

// The same against pymodbus, which takes the request as it comes, a character a millisecond.
TEST_F(LineExchange, FlippedBitEndsInATimeOutAndARepeatAgainstPymodbus) {
  Timing.TimeOut = 250;
  Timing.MaxAttempts = 3;
  Open({9600, false, false}, "answer 1: flip bit 3 of byte 3", TPeer::Pymodbus);
  Que.EnqueueRead(0x0010, 2, 0x03);
  ASSERT_TRUE(RunUntilIdle(20s));
  ExpectRepeatAfterTheFlippedBit();
}

// With the "CRC" box cleared only a silence ends an RTU answer; at 1200 bit/s that is 67 ms.
// A silence of 25 characters (208 ms) inside the answer cuts it in two, each handed over without
// its last two bytes, where the check sum would be: "01" (the address without a function code)
// is refused as not the read's answer and the read waits on; "10 10" (the data) then comes from
// "device 10h" and ends the read as an undefined answer. Nothing is stored, and the caption gets
// its mark for the silence.
TEST_F(LineExchange, GapInsideAnAnswerWithoutCheckSumCutsItInTwo) {
  Timing.TimeOut = 1500;
  Timing.MaxAttempts = 1;
  Open({1200, false, false}, "answer 1: gap 25 chars before byte 3", TPeer::Scripted, true);
  Que.EnqueueRead(0x0010, 1, 0x03);
  ASSERT_TRUE(RunUntilIdle());

  const TBytes answer = WithCrc(Bytes("01 03 02 10 10"));
  EXPECT_EQ(Answers(2), (std::vector<TBytes>{TBytes(answer.begin(), answer.begin() + 3),
                                             TBytes(answer.begin() + 3, answer.end())}));
  EXPECT_NEAR(Line->Frames(TLineDirection::ToProgram).at(1).SilenceChars, 25, 1e-3);
  EXPECT_TRUE(Monitor.Stored.empty());
  EXPECT_EQ(ErrorTexts(), (std::vector<std::string>{"01  on fnc=03", "10 10  on fnc=03"}));
  EXPECT_EQ(Que.UnDef(), 2);
  EXPECT_EQ(Que.TimeOuts(), 0);
  EXPECT_EQ(Window.Indicators, std::vector<TColor>{colors::Red});
  EXPECT_FALSE(Marks.empty());
  EXPECT_TRUE(PlainLines.empty());
}

// The device's first answer comes twice, the second time while the next read is on the line
// (the simulator sends it when that request begins). The copy is taken for the next read and
// refused: its byte count is that of the first read. The next read's own answer follows and is
// taken on its own, since a delivered frame leaves the I/O thread's buffer: no repeat is needed.
TEST_F(LineExchange, DuplicatedAnswerIsRefusedForTheNextRead) {
  Timing.TimeOut = 250;
  Timing.MaxAttempts = 2;
  Open({9600, false, false}, "answer 1: duplicate at next request");
  Que.EnqueueRead(0x0000, 2, 0x03);
  Que.EnqueueRead(0x0010, 3, 0x03);
  ASSERT_TRUE(RunUntilIdle());

  EXPECT_EQ(Monitor.Stored, (std::vector<TRegArray>{Registers(0x00, 2), Registers(0x10, 3)}));
  EXPECT_EQ(ErrorTexts(), std::vector<std::string>{"01 03 04 10  00 10 01  on fnc=03"});
  EXPECT_EQ(Que.UnDef(), 1);
  EXPECT_EQ(Que.Repeats(), 0);
  EXPECT_EQ(Que.TimeOuts(), 0);
  EXPECT_TRUE(PlainLines.empty());
  const TBytes first = WithCrc(Bytes("01 03 04 10 00 10 01"));
  const TBytes second = WithCrc(Bytes("01 03 06 10 10 10 11 10 12"));
  EXPECT_EQ(Answers(3), (std::vector<TBytes>{first, first, second}));
}

}  // namespace
}  // namespace vorbel::test
