// Captures of a TCP, an RTU and an ASCII session as tshark reads them: each frame's function,
// addresses, counts, values and exception as the monitor's summary gives them. Skipped where
// tshark cannot be run.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/unit_messages.h"
#include "engine/unit_utils.h"
#include "line_frames.h"
#include "support/temp_folder.h"
#include "support/tshark_run.h"
#include "traffic/frame_summary.h"
#include "traffic/line_frame.h"
#include "traffic/pcapng_writer.h"
#include "traffic/pdu_meaning.h"

namespace vorbel {
namespace {

using test::AsciiFrame;
using test::RtuFrame;
using test::RunCommand;
using test::TcpFrame;
using test::TsharkRuns;

constexpr auto kOut = TFrameDirection::fdOut;
constexpr auto kIn = TFrameDirection::fdIn;

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator))
    parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// One exchange of a session: a body (device address, function code, data) and how it went.
struct TStep {
  TFrameDirection Direction;
  TFrameOutcome Outcome;
  TBytes Body;
};

// Register reads and writes, coil writes, an exception, a broadcast-free session, with bytes the
// link dropped and a request given up among them, which a capture keeps out of the Modbus stream.
const std::vector<TStep> kSession = {
    {kOut, TFrameOutcome::foSent, {0x01, 0x03, 0x00, 0x64, 0x00, 0x03}},
    {kIn, TFrameOutcome::foAnswer, {0x01, 0x03, 0x06, 0x00, 0x01, 0x12, 0x34, 0xAB, 0xCD}},
    {kOut, TFrameOutcome::foSent, {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A}},
    {kIn, TFrameOutcome::foAnswer, {0x01, 0x06, 0x00, 0x05, 0x00, 0x2A}},
    {kIn, TFrameOutcome::foDropped, {0xFF, 0x00, 0x13}},
    {kOut,
     TFrameOutcome::foSent,
     {0x01, 0x10, 0x01, 0x00, 0x00, 0x02, 0x04, 0x12, 0x34, 0x56, 0x78}},
    {kIn, TFrameOutcome::foAnswer, {0x01, 0x10, 0x01, 0x00, 0x00, 0x02}},
    {kOut, TFrameOutcome::foSent, {0x01, 0x04, 0x00, 0x10, 0x00, 0x01}},
    {kOut, TFrameOutcome::foTimeOut, {0x01, 0x04, 0x00, 0x10, 0x00, 0x01}},
    {kOut, TFrameOutcome::foSent, {0x01, 0x02, 0x00, 0x00, 0x00, 0x10}},
    {kIn, TFrameOutcome::foAnswer, {0x01, 0x82, 0x02}},
    {kOut, TFrameOutcome::foSent, {0x01, 0x0F, 0x00, 0x10, 0x00, 0x0A, 0x02, 0xCD, 0x01}},
    {kIn, TFrameOutcome::foAnswer, {0x01, 0x0F, 0x00, 0x10, 0x00, 0x0A}},
    {kOut, TFrameOutcome::foSent, {0x01, 0x01, 0x00, 0x20, 0x00, 0x0A}},
    {kIn, TFrameOutcome::foAnswer, {0x01, 0x01, 0x02, 0xCD, 0x01}},
};

struct TSessionRow {
  const char* Name;
  TLinkKind Kind;
};

class CaptureDecodes : public testing::TestWithParam<TSessionRow> {};

// The frames of the session as they stood on the row's link, in a ring.
void Record(TTrafficRing& ring, TLinkKind kind) {
  TLinkInfo info;
  info.Kind = kind;
  info.Name = kind == TLinkKind::lkTcp ? "127.0.0.1:1502" : "/dev/ttyUSB0";
  if (kind == TLinkKind::lkTcp) {
    info.Local = TEndpoint{{127, 0, 0, 1}, 4, 40'000};
    info.Peer = TEndpoint{{127, 0, 0, 1}, 4, 1502};
  }
  const TLinkId link = ring.OpenLink(info);
  std::uint16_t transId = 0;
  std::int64_t time = 1'000'000;
  for (const TStep& step : kSession) {
    if (step.Direction == kOut && step.Outcome == TFrameOutcome::foSent) ++transId;
    TBytes bytes = step.Body;
    if (step.Outcome != TFrameOutcome::foDropped) {
      if (kind == TLinkKind::lkTcp) bytes = TcpFrame(transId, step.Body);
      if (kind == TLinkKind::lkRtu) bytes = RtuFrame(step.Body);
      if (kind == TLinkKind::lkAscii) bytes = AsciiFrame(step.Body);
    }
    TFrameEvent event;
    event.TimeUs = time += 1500;
    event.Direction = step.Direction;
    event.Outcome = step.Outcome;
    event.Link = link;
    event.Bytes = bytes;
    ring.Add(event);
  }
}

// An ASCII frame's characters as a packet's comment gives them: ":01030064000395" CR LF.
std::string AsciiCharacters(const TFrameView& frame) {
  const std::string text(frame.Bytes.begin(), frame.Bytes.end());
  return "\"" + text.substr(0, text.size() - 2) + "\" CR LF";
}

// Bytes as Wireshark shows a data field: "cd01".
std::string LowerHex(std::span<const std::uint8_t> bytes) {
  std::string text = HexDump(bytes, THexStyle::Packed);
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Words(std::span<const std::uint8_t> data) {
  std::string words;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2)
    words += (words.empty() ? "" : ",") + std::to_string((data[i] << 8) | data[i + 1]);
  return words;
}

// What tshark should find in a frame, from the meaning that its summary shows: the device, the
// transaction id on TCP, the function (an exception's without its flag 80h, as Wireshark gives
// it), the address, the count, the register values, a single write's value and the coils written
// (as Wireshark's hexadecimal data) and the exception code, a tab between them.
std::string Expected(const TFrameView& frame, const TLinkInfo& link) {
  const TBytes body =
      FrameBody(TFrameShape{link.Kind, link.NoCheckSum, frame.Direction}, frame.Bytes);
  const TPduMeaning m = DecodePdu(std::span(body).subspan(1), frame.Direction);
  const bool exception = m.Kind == TPduKind::pkException;
  std::string address;
  std::string count;
  std::string values;
  std::string data;
  switch (m.Kind) {
    case TPduKind::pkRead:
    case TPduKind::pkEchoMultiple:
      address = std::to_string(m.Address);
      count = std::to_string(m.Count);
      break;
    case TPduKind::pkWriteMultiple:
      address = std::to_string(m.Address);
      count = std::to_string(m.Count);
      if (m.Function == 0x10) values = Words(m.Data);
      if (m.Function == 0x0F) data = LowerHex(m.Data);
      break;
    case TPduKind::pkReadAnswer:
      if (m.Function == 0x03 || m.Function == 0x04) values = Words(m.Data);
      break;
    case TPduKind::pkWriteSingle:
    case TPduKind::pkEchoSingle:
      address = std::to_string(m.Address);
      data = LowerHex(std::span(body).subspan(4, 2));
      break;
    default:
      break;
  }
  const std::string transId = frame.Key.TransId ? std::to_string(*frame.Key.TransId) : "";
  return std::to_string(*frame.Key.Device) + "\t" + transId + "\t" + std::to_string(m.Function) +
         "\t" + address + "\t" + count + "\t" + values + "\t" + data + "\t" +
         (exception ? std::to_string(m.Exception) : "");
}

// The fields of the Modbus frames in the capture, a line each, as Expected gives them; with
// the packet's comment in front.
std::string TsharkFields(const std::string& file, TLinkKind kind) {
  const bool tcp = kind == TLinkKind::lkTcp;
  // The requests 05h and 06h look like their echoes: the capture's port 502 tells them apart
  // once it is Modbus RTU's port, as the capture's interface comment says.
  const std::string command =
      "tshark -n -r '" + file + "'" + (tcp ? "" : " -o mbrtu.tcp.port:502") +
      " -Y modbus -T fields -E occurrence=a -E aggregator=, -e frame.comment" +
      (tcp ? " -e mbtcp.unit_id -e mbtcp.trans_id" : " -e mbrtu.unit_id -e mbtcp.trans_id") +
      " -e modbus.func_code -e modbus.reference_num -e modbus.word_cnt -e modbus.bit_cnt"
      " -e modbus.regval_uint16 -e modbus.data -e modbus.exception_code 2>/dev/null";
  std::string output;
  EXPECT_TRUE(RunCommand(command, output)) << command;
  // Wireshark gives a count as word_cnt or bit_cnt, by the function: one column here.
  std::string lines;
  for (const std::string& line : Split(output, '\n')) {
    if (line.empty()) continue;
    std::vector<std::string> f = Split(line, '\t');
    f.resize(11);
    lines += f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + f[3] + "\t" + f[4] + "\t" + f[5] + f[6] +
             "\t" + f[7] + "\t" + f[8] + "\t" + f[9] + "\n";
  }
  return lines;
}

TEST_P(CaptureDecodes, AsTheSummarySays) {
  if (!TsharkRuns()) GTEST_SKIP() << test::kNoTshark;
  ResetMessageTexts();
  TTrafficRing ring(TTimeOrigin{0, 1'766'250'000'000'000});
  Record(ring, GetParam().Kind);
  test::TTempFolder folder;
  const std::string file = folder.File("session.pcapng");
  std::ofstream(file, std::ios::binary) << PcapngCapture(ring);

  std::string expected;
  for (std::size_t i = 0; i < ring.Size(); ++i) {
    const TFrameView frame = ring.At(i);
    if (frame.Outcome == TFrameOutcome::foDropped || frame.Outcome == TFrameOutcome::foTimeOut)
      continue;
    const TLinkInfo& link = ring.Link(frame.Link);
    // The comment begins with the summary; an ASCII frame's goes on with its characters.
    std::string comment = FrameSummary(frame, link);
    if (link.Kind == TLinkKind::lkAscii) comment += "; on the line " + AsciiCharacters(frame);
    expected += comment + "\t" + Expected(frame, link) + "\n";
  }
  EXPECT_EQ(TsharkFields(file, GetParam().Kind), expected);
}

INSTANTIATE_TEST_SUITE_P(Sessions, CaptureDecodes,
                         testing::Values(TSessionRow{"tcp", TLinkKind::lkTcp},
                                         TSessionRow{"rtu", TLinkKind::lkRtu},
                                         TSessionRow{"ascii", TLinkKind::lkAscii}),
                         [](const auto& row) { return std::string(row.param.Name); });

}  // namespace
}  // namespace vorbel
