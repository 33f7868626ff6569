// The functions beyond reads and writes: their requests on the wire, the rules their answers must
// keep, the device identification across several answers, and the queue's routing of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/more_functions.h"
#include "engine/unit_que.h"
#include "engine/unit_utils.h"
#include "support/fake_que_ports.h"

namespace vorbel {
namespace {

using testing::FakeQueRig;
using testing::TcpFrame;

// Each builder gives the bare PDU, with the function code first and 16-bit fields high byte first.
// The device address is not part of it; Enqueue takes that separately.
TEST(MoreFunctionRequests, BytesOfEachRequest) {
  const std::vector<std::uint16_t> written{0x1234, 0xABCD};
  struct TRow {
    const char* Name;
    TBytes Pdu;
    TBytes Expected;
  };
  // In the 17h row the quantity 0x0002 and the byte count 0x04 are not passed in: they come from
  // the two elements of the written vector, at two bytes each.
  const std::vector<TRow> rows{
      {"08h return query data", DiagnosticsRequest(0x0000, 0xA537), {0x08, 0x00, 0x00, 0xA5, 0x37}},
      {"08h bus message count", DiagnosticsRequest(0x000B, 0x0000), {0x08, 0x00, 0x0B, 0x00, 0x00}},
      {"11h", ReportServerIdRequest(), {0x11}},
      {"16h", MaskWriteRequest(0x0004, 0x00F2, 0x0025), {0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25}},
      {"17h",
       ReadWriteRequest(0x0003, 6, 0x000E, written),
       {0x17, 0x00, 0x03, 0x00, 0x06, 0x00, 0x0E, 0x00, 0x02, 0x04, 0x12, 0x34, 0xAB, 0xCD}},
      {"2Bh basic", DeviceIdRequest(TIdentLevel::ilBasic, 0), {0x2B, 0x0E, 0x01, 0x00}},
      {"2Bh extended from 81h",
       DeviceIdRequest(TIdentLevel::ilExtended, 0x81),
       {0x2B, 0x0E, 0x03, 0x81}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(row.Pdu, row.Expected);
  }
}

// Two objects: 00h "AB" and 01h "C"; more follows from 02h.
const TBytes kIdentPage{0x2B, 0x0E, 0x01, 0x81, 0xFF, 0x02, 0x02,
                        0x00, 0x02, 'A',  'B',  0x01, 0x01, 'C'};

// An answer is judged against the PDU that asked for it, since the rules depend on the request:
// the 17h byte count must be twice the quantity read, and 2Bh must repeat the level asked for.
TEST(MoreFunctionAnswers, FitTheirRequest) {
  struct TRow {
    const char* Name;
    TBytes Request;
    TBytes Answer;
    bool Fits;
  };
  // Sub-function 00h of 08h must bring the data back unchanged, while the counter 0Bh may return
  // another value, here 0x2A for a sent 0. The 17h answer with byte count 2 fits a request for 1
  // register; a request for 2 would need 4.
  const std::vector<TRow> rows{
      {"08h 00h echoed", {0x08, 0x00, 0x00, 0x12, 0x34}, {0x08, 0x00, 0x00, 0x12, 0x34}, true},
      {"08h 00h other data", {0x08, 0x00, 0x00, 0x12, 0x34}, {0x08, 0x00, 0x00, 0x12, 0x35}, false},
      {"08h counter", {0x08, 0x00, 0x0B, 0x00, 0x00}, {0x08, 0x00, 0x0B, 0x00, 0x2A}, true},
      {"08h other sub-function",
       {0x08, 0x00, 0x0B, 0x00, 0x00},
       {0x08, 0x00, 0x0C, 0x00, 0x2A},
       false},
      {"08h short", {0x08, 0x00, 0x0B, 0x00, 0x00}, {0x08, 0x00, 0x0B, 0x00}, false},
      {"11h", {0x11}, {0x11, 0x02, 0x01, 0xFF}, true},
      {"11h count beyond the data", {0x11}, {0x11, 0x03, 0x01, 0xFF}, false},
      {"11h nothing", {0x11}, {0x11, 0x00}, false},
      {"16h echoed",
       {0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25},
       {0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25},
       true},
      {"16h other mask",
       {0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25},
       {0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x26},
       false},
      {"17h",
       {0x17, 0x00, 0x03, 0x00, 0x01, 0x00, 0x0E, 0x00, 0x01, 0x02, 0x00, 0x01},
       {0x17, 0x02, 0x00, 0x07},
       true},
      {"17h count of another quantity",
       {0x17, 0x00, 0x03, 0x00, 0x02, 0x00, 0x0E, 0x00, 0x01, 0x02, 0x00, 0x01},
       {0x17, 0x02, 0x00, 0x07},
       false},
      {"2Bh page", {0x2B, 0x0E, 0x01, 0x00}, kIdentPage, true},
      {"2Bh of another level", {0x2B, 0x0E, 0x02, 0x00}, kIdentPage, false},
      {"2Bh object beyond the end",
       {0x2B, 0x0E, 0x01, 0x00},
       {0x2B, 0x0E, 0x01, 0x81, 0x00, 0x00, 0x01, 0x00, 0x03, 'A', 'B'},
       false},
      {"2Bh bytes after the objects",
       {0x2B, 0x0E, 0x01, 0x00},
       {0x2B, 0x0E, 0x01, 0x81, 0x00, 0x00, 0x01, 0x00, 0x01, 'A', 'B'},
       false},
      {"2Bh more follows neither 00h nor FFh",
       {0x2B, 0x0E, 0x01, 0x00},
       {0x2B, 0x0E, 0x01, 0x81, 0x01, 0x00, 0x00},
       false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(FitsMoreFunctionAnswer(row.Answer, row.Request), row.Fits);
  }
  // Function 03h is not judged here, so the result is nothing rather than false, and the caller
  // can tell this from a refusal.
  EXPECT_EQ(FitsMoreFunctionAnswer(TBytes{0x03, 0x02, 0x00, 0x01}, TBytes{0x03, 0, 0, 0, 1}),
            std::nullopt);
}

// Drives one reader through two answers: Request gives the next PDU, Accept takes a page and moves
// the starting object on, and the objects of both pages add up in order.
TEST(DeviceIdentification, ReadsOnWhileMoreFollows) {
  TDeviceIdReader reader(TIdentLevel::ilRegular);
  EXPECT_EQ(reader.Request(), (TBytes{0x2B, 0x0E, 0x02, 0x00}));
  // The page says FFh, more follows, from object 02h, which becomes the last byte of the next
  // request. Its level byte is 01h although the reader asks at 02h, and Accept still takes it.
  EXPECT_EQ(reader.Accept(kIdentPage), TDeviceIdReader::TStep::stMore);
  EXPECT_EQ(reader.Request(), (TBytes{0x2B, 0x0E, 0x02, 0x02}));
  const TBytes last{0x2B, 0x0E, 0x02, 0x82, 0x00, 0x00, 0x01, 0x05, 0x03, 'M', '-', '1'};
  EXPECT_EQ(reader.Accept(last), TDeviceIdReader::TStep::stDone);
  // The conformity byte of the last answer has replaced the 0x81 of the first.
  EXPECT_EQ(reader.Conformity(), 0x82);
  EXPECT_EQ(reader.Objects(),
            (std::vector<TIdentObject>{{0x00, "AB"}, {0x01, "C"}, {0x05, "M-1"}}));
  EXPECT_EQ(IdentObjectName(0x05), "ModelName");
  EXPECT_EQ(IdentObjectName(0x06), "UserApplicationName");
  EXPECT_EQ(IdentObjectName(0x07), "Object 07h");
  EXPECT_EQ(IdentObjectName(0xA0), "Object A0h");
}

TEST(DeviceIdentification, StopsAtAnAnswerThatWouldRepeatForEver) {
  TDeviceIdReader reader(TIdentLevel::ilBasic);
  ASSERT_EQ(reader.Accept(kIdentPage), TDeviceIdReader::TStep::stMore);
  // The reader already asks from 02h, and the repeated page names 02h as the next object again.
  // Going on would send the same request without end.
  EXPECT_EQ(reader.Accept(kIdentPage), TDeviceIdReader::TStep::stNoProgress);
  EXPECT_EQ(reader.Accept(TBytes{0x2B, 0x0E}), TDeviceIdReader::TStep::stBadAnswer);
}

// Records what the queue delivers. The answer comes as a span, a view of bytes owned elsewhere, so
// it is copied to be compared after HandleAnswer has returned.
class FakeFunctionAnswers final : public IFunctionAnswers {
 public:
  void AcceptFunctionAnswer(const TPack& request, std::span<const std::uint8_t> answer) override {
    Requests.push_back(request.Pdu);
    Answers.emplace_back(answer.begin(), answer.end());
  }
  std::vector<TBytes> Requests;
  std::vector<TBytes> Answers;
};

TEST(MoreFunctionRouting, AnswersGoToTheirConsumerAndMisfitsAreRefused) {
  struct TRow {
    const char* Name;
    TBytes Body;  // device 01h's answer to 16h
    bool Delivered;
    std::optional<TRequestEnd> End;  // nothing: refused, the request waits on
  };
  const TBytes request{0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25};
  // 96h is 16h with the top bit set, the mark of an exception answer, and 02h is its code. An
  // exception ends the request, while an echo with wrong masks leaves it waiting.
  const std::vector<TRow> rows{
      {"echo", {0x01, 0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x25}, true, TRequestEnd::reAnswered},
      {"exception", {0x01, 0x96, 0x02}, true, TRequestEnd::reException},
      {"other masks", {0x01, 0x16, 0x00, 0x04, 0x00, 0xF2, 0x00, 0x00}, false, std::nullopt},
  };
  // An ASCII frame comes with its LRC byte last, which is no part of the answer.
  for (const bool ascii : {false, true})
    for (const auto& row : rows) {
      SCOPED_TRACE(row.Name);
      SCOPED_TRACE(ascii ? "ascii" : "tcp");
      FakeQueRig rig;
      FakeFunctionAnswers functions;
      rig.Que.Functions = &functions;
      if (ascii) rig.Que.Framing = {.Serial = true, .Ascii = true};
      rig.Que.Enqueue(request, {0x01}, 0, TReqPurpose::rpFunction);
      ASSERT_TRUE(rig.Que.SendTick());
      // The LRC covers the address and the PDU. The TCP frame goes without it and carries
      // transaction 0, that of the rig's first request.
      TBytes withLrc = row.Body;
      withLrc.push_back(Lrc(row.Body));
      rig.Que.HandleAnswer(ascii ? withLrc : TcpFrame(0, row.Body));
      EXPECT_EQ(functions.Answers.size(), row.Delivered ? 1U : 0U);
      if (row.Delivered) {
        EXPECT_EQ(functions.Requests[0], request);
        // The consumer gets the PDU alone: the address byte is gone, and a leftover LRC would make
        // the vectors differ in length.
        EXPECT_EQ(functions.Answers[0], TBytes(row.Body.begin() + 1, row.Body.end()));
      }
      EXPECT_EQ(rig.Que.QueuedCount(), row.End ? 0U : 1U);
      // An exception counts in UnDef too, although it is delivered and ends the request. In the
      // refused row End holds nothing, which compares unequal to reAnswered, so 1 is expected
      // there as well.
      EXPECT_EQ(rig.Que.UnDef(), row.End == TRequestEnd::reAnswered ? 0 : 1);
      EXPECT_TRUE(rig.Registers.Stored.empty());
      if (row.End) {
        ASSERT_EQ(rig.Observer.Ends.size(), 1U);
        EXPECT_EQ(rig.Observer.Ends[0], *row.End);
      }
    }
}

}  // namespace
}  // namespace vorbel
