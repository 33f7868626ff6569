/*
 * Tests for the readable forms of captured traffic: the monitor line, the text file and the CSV
 * file. The fixture's Line adds a frame to a ring and formats it from the ring's view, its link
 * and the time origin, so ring and formatter are tested together. TrafficText and TrafficCsv then
 * walk the same ring as a whole. Expected strings are compared in full, so spacing, tags and line
 * ends are part of what is fixed here. Times depend on the process time zone, which is set to UTC
 * before any text is made.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "engine/csv_record.h"
#include "engine/unit_messages.h"
#include "line_frames.h"
#include "traffic/traffic_csv.h"
#include "traffic/traffic_text.h"

namespace vorbel {
namespace {

using test::AsciiFrame;
using test::RtuFrame;
using test::TcpFrame;

// 2025-12-20 17:00:00 UTC at steady time 0; the tests read local time as UTC.
constexpr TTimeOrigin kOrigin{0, 1'766'250'000'000'000};

class MonitorText : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("TZ", "UTC", 1);
    // The C library takes up the changed TZ here; without the call, local times could still follow
    // the old zone.
    tzset();
  }
  void SetUp() override { ResetMessageTexts(); }

  MonitorText() : ring(kOrigin, 64) {
    TLinkInfo tcpLink;
    tcpLink.Name = "plc:1502";
    tcpLink.Peer = TEndpoint{{127, 0, 0, 1}, 4, 1502};
    tcp = ring.OpenLink(tcpLink);
  }

  // Opened when the TCP link has its frames: the ring forgets a link that carried none once
  // another is opened.
  TLinkId Rtu() {
    // Opens the link on the first call only; later calls return the same id, so Rtu() can be used
    // inside expected values too.
    if (!rtu) {
      TLinkInfo rtuLink;
      rtuLink.Kind = TLinkKind::lkRtu;
      rtuLink.Name = "/dev/ttyUSB0";
      rtu = ring.OpenLink(rtuLink);
    }
    return *rtu;
  }

  // The line of a frame added to the ring.
  std::string Line(TLinkId link, std::int64_t timeUs, TFrameDirection direction,
                   TFrameOutcome outcome, std::optional<TReqPurpose> purpose, const TBytes& bytes,
                   std::optional<std::int64_t> responseUs = std::nullopt) {
    TFrameEvent event;
    event.TimeUs = timeUs;
    event.Direction = direction;
    event.Outcome = outcome;
    event.Link = link;
    event.Purpose = purpose;
    event.Bytes = bytes;
    event.ResponseUs = responseUs;
    ring.Add(event);
    // The newest frame is at the last position. A run longer than TTrafficRing::kMaxFrameBytes is
    // stored in pieces, so only its last piece would be formatted.
    return TrafficLine(ring.At(ring.Size() - 1), ring.Link(link), ring.Origin());
  }

  TTrafficRing ring;
  TLinkId tcp = 0;
  std::optional<TLinkId> rtu;
};

constexpr auto kOut = TFrameDirection::fdOut;
constexpr auto kIn = TFrameDirection::fdIn;

TEST_F(MonitorText, MonitorLines) {
  // The time is the origin plus 123456 microseconds. In the bytes, 00 07 is the transaction, 00 06
  // the length of what follows, 00 64 the register and 00 0A the count, shown as ×10.
  EXPECT_EQ(Line(tcp, 123'456, kOut, TFrameOutcome::foSent, TReqPurpose::rpRegisters,
                 TcpFrame(7, {0x01, 0x03, 0x00, 0x64, 0x00, 0x0A})),
            "2025-12-20 17:00:00.123456  ->  TCP 127.0.0.1:1502  01  registers  #0007  "
            "read 03h 0064h×10  | 00 07 00 00  00 06 01 03  00 64 00 0A");
  // The response time is given in microseconds and shown in milliseconds: 2345 becomes 2.345 ms.
  EXPECT_EQ(Line(tcp, 1'125'801, kIn, TFrameOutcome::foAnswer, TReqPurpose::rpRegisters,
                 TcpFrame(7, {0x01, 0x83, 0x02}), 2345),
            "2025-12-20 17:00:01.125801  <-  TCP 127.0.0.1:1502  01  registers  #0007  "
            "exception 02 недопустимый адрес данных  2.345 ms  | 00 07 00 00  00 03 01 83  02");
  // Without a purpose its column is "--". The outcome is named in brackets here, while sent
  // requests and plain answers carry no such tag.
  EXPECT_EQ(Line(tcp, 2'000'000, kIn, TFrameOutcome::foStray, std::nullopt,
                 TcpFrame(0x0100, {0x01, 0x03, 0x02, 0x00, 0x01})),
            "2025-12-20 17:00:02.000000  <-  TCP 127.0.0.1:1502  01  --  #0100  "
            "[stray] answer 03h 2 bytes  | 01 00 00 00  00 05 01 03  02 00 01");
  // RTU has no transaction number, so that column is left out. The last two bytes, 1A 84, are the
  // checksum added by RtuFrame.
  EXPECT_EQ(Line(Rtu(), 3'000'000, kOut, TFrameOutcome::foRepeat, TReqPurpose::rpConfigWrite,
                 RtuFrame({0x11, 0x06, 0x00, 0x05, 0x00, 0x2A})),
            "2025-12-20 17:00:03.000000  ->  RTU /dev/ttyUSB0  11  configurator  "
            "[repeat] write 06h 0005=002Ah  | 11 06 00 05  00 2A 1A 84");
  // A request given up was not on the line itself: its latest transmission is shown.
  EXPECT_EQ(Line(Rtu(), 3'300'000, kOut, TFrameOutcome::foTimeOut, TReqPurpose::rpPing,
                 RtuFrame({0x11, 0x00})),
            "2025-12-20 17:00:03.300000  --  RTU /dev/ttyUSB0  11  ping  "
            "[time-out] ping 00h  | 11 00 0D E0");
  // Dropped bytes are not read as a frame: the 0x00 at the front is not shown as a device.
  EXPECT_EQ(Line(Rtu(), 4'000'000, kIn, TFrameOutcome::foDropped, std::nullopt, {0x00, 0xFF}),
            "2025-12-20 17:00:04.000000  <-  RTU /dev/ttyUSB0  --  --  dropped 2 bytes  | 00 FF");
  // With no bytes there is no device to show, and the line ends at the bar with no blank after it.
  EXPECT_EQ(Line(Rtu(), 5'000'000, kOut, TFrameOutcome::foSent, TReqPurpose::rpConsole, {}),
            "2025-12-20 17:00:05.000000  ->  RTU /dev/ttyUSB0  --  console  empty  |");
}

TEST_F(MonitorText, TextFileHasCrLfLines) {
  // Line is called only to fill the ring; its result is not needed.
  Line(tcp, 0, kOut, TFrameOutcome::foSent, TReqPurpose::rpSearch, TcpFrame(1, {0x05, 0x00}));
  Line(Rtu(), 1, kOut, TFrameOutcome::foSent, TReqPurpose::rpSearch, RtuFrame({0x06, 0x00}));
  const std::string text = TrafficText(ring);
  EXPECT_EQ(text, TrafficLine(ring.At(0), ring.Link(tcp), kOrigin) + "\r\n" +
                      TrafficLine(ring.At(1), ring.Link(Rtu()), kOrigin) + "\r\n");
  TTrafficFilter onlyRtu;
  // The filter picks by device, not by link. Only the second frame carries address 0x06, so this
  // leaves the RTU line.
  onlyRtu.Device = 0x06;
  EXPECT_EQ(TrafficText(ring, onlyRtu),
            TrafficLine(ring.At(1), ring.Link(Rtu()), kOrigin) + "\r\n");
}

TEST(LinkTexts, TheDevicesEndOrTheName) {
  struct TRow {
    const char* Name;
    TLinkInfo Link;
    std::string Text;
  };
  TLinkInfo ipv6;
  ipv6.Peer =
      TEndpoint{{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x12, 0x34}, 16, 502};
  TLinkInfo unresolved;
  unresolved.Name = "plc.local:502";
  TLinkInfo ascii;
  ascii.Kind = TLinkKind::lkAscii;
  ascii.Name = "COM3";
  // The peer's address wins, then the name, then the kind alone. IPv6 groups lose leading zeros,
  // so 0d b8 becomes db8, but runs of zero groups are written out; the brackets keep the port
  // apart.
  const std::vector<TRow> rows = {
      {"ipv6", ipv6, "TCP [2001:db8:0:0:0:0:0:1234]:502"},
      {"name_only", unresolved, "TCP plc.local:502"},
      {"ascii", ascii, "ASCII COM3"},
      {"nothing", TLinkInfo{}, "TCP"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(LinkText(row.Link), row.Text);
  }
}

TEST(LocalTimes, MicrosecondsNeverNegative) {
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(LocalTimeText(0), "1970-01-01 00:00:00.000000");
  // One microsecond before the epoch is second -1 plus 999999 microseconds. Division that rounds
  // towards zero would give second 0 and a fraction of -1.
  EXPECT_EQ(LocalTimeText(-1), "1969-12-31 23:59:59.999999");
  EXPECT_EQ(LocalTimeText(1'766'250'000'999'999), "2025-12-20 17:00:00.999999");
}

TEST(CsvFields, QuotedWhereRfc4180NeedsIt) {
  struct TRow {
    const char* Name;
    std::string Text;
    std::string Field;
  };
  const std::vector<TRow> rows = {
      {"plain", "read 03h 0064h×10", "read 03h 0064h×10"},
      {"empty", "", ""},
      {"comma", "plc,2", "\"plc,2\""},
      {"quote", "say \"hi\"", "\"say \"\"hi\"\"\""},
      {"line_end", "a\r\nb", "\"a\r\nb\""},
      {"blank_alone_needs_none", "a b", "a b"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(CsvField(row.Text), row.Field);
  }
}

TEST_F(MonitorText, CsvRows) {
  Line(tcp, 123'456, kIn, TFrameOutcome::foAnswer, TReqPurpose::rpRegisters,
       TcpFrame(7, {0x01, 0x83, 0x02}), 2345);
  Line(Rtu(), 4'000'000, kIn, TFrameOutcome::foDropped, std::nullopt, {0x00, 0xFF});
  TLinkInfo comma;
  comma.Kind = TLinkKind::lkAscii;
  // The comma makes this link the one field that needs quotes in the rows below.
  comma.Name = "COM3,9600";
  const TLinkId ascii = ring.OpenLink(comma);
  Line(ascii, 5'000'000, kOut, TFrameOutcome::foTimeOut, TReqPurpose::rpConfigRead,
       AsciiFrame({0x01, 0x04, 0x00, 0x00, 0x00, 0x02}));
  // Unlike the monitor line, CSV leaves a missing device, purpose, transaction or function empty,
  // and response_us stays in whole microseconds. The ASCII frame's bytes are its characters: 3A is
  // the colon, 30 31 the device "01", and 46 39 the checksum "F9", as 1 + 4 + 2 = 7 and 256 - 7 =
  // F9h; 0D 0A ends it.
  EXPECT_EQ(TrafficCsv(ring),
            "time,direction,link,device,purpose,transaction,function,outcome,summary,"
            "response_us,bytes\r\n"
            "2025-12-20 17:00:00.123456,in,TCP 127.0.0.1:1502,01,registers,0007,83,answer,"
            "exception 02 недопустимый адрес данных,2345,00 07 00 00  00 03 01 83  02\r\n"
            "2025-12-20 17:00:04.000000,in,RTU /dev/ttyUSB0,,,,,dropped,dropped 2 bytes,,00 FF\r\n"
            "2025-12-20 17:00:05.000000,--,\"ASCII COM3,9600\",01,configurator,,04,time-out,"
            "read 04h 0000h×2,,3A 30 31 30  34 30 30 30  30 30 30 30  32 46 39 0D  0A\r\n");
}

}  // namespace
}  // namespace vorbel
