// Finding an RTU answer in the receive buffer: at its start, behind noise or a stray frame's
// tail (only the request's own device and function there), with noise behind it, not before it
// is as long as its function says, and another device's short frame to a write.
#include "links/rtu_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/unit_utils.h"

namespace vorbel {
namespace {

TBytes WithCrc(const std::string& hex) {
  TBytes frame = HexToBytes(KeepHexDigits(hex));
  const std::uint16_t crc = Crc16(frame);
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  return frame;
}

TBytes Join(const std::vector<TBytes>& parts) {
  TBytes all;
  for (const TBytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

const TBytes kRequest = WithCrc("01 03 00 10 00 02");
const TBytes kRead = WithCrc("01 03 04 10 10 10 11");
const TBytes kNoise = HexToBytes("00FF");

struct TRow {
  const char* Name;
  TBytes Buffer;
  std::optional<TRtuAnswerSpan> Found;
};

TEST(RtuAnswer, IsFoundWhereverItLiesOnceComplete) {
  const TBytes exception = WithCrc("01 83 02");
  const TBytes echo = WithCrc("01 06 00 10 12 34");
  const TBytes unknown = WithCrc("01 11 02 AA BB");
  // 01 03 02 00 xx: the answer's first five bytes end in a CRC that matches by chance when the
  // CRC of its first three bytes ends in the fourth and fifth.
  const TBytes head = HexToBytes("010302");
  const std::uint16_t headCrc = Crc16(head);
  const TBytes chance = Join(
      {head, {static_cast<std::uint8_t>(headCrc & 0xFF), static_cast<std::uint8_t>(headCrc >> 8)}});
  const std::vector<TRow> rows{
      {"read answer", kRead, TRtuAnswerSpan{0, 9}},
      {"exception", exception, TRtuAnswerSpan{0, 5}},
      {"write echo", echo, TRtuAnswerSpan{0, 8}},
      {"function that does not say its length: the whole buffer", unknown, TRtuAnswerSpan{0, 7}},
      {"noise behind", Join({kRead, kNoise}), TRtuAnswerSpan{0, 9}},
      {"noise before", Join({kNoise, kRead}), TRtuAnswerSpan{2, 9}},
      {"noise on both sides", Join({kNoise, kRead, kNoise}), TRtuAnswerSpan{2, 9}},
      {"a stray frame's tail before", Join({TBytes(kRead.end() - 3, kRead.end()), kRead}),
       TRtuAnswerSpan{3, 9}},
      {"more data than the byte count says", WithCrc("01 03 02 10 10 10 11"), TRtuAnswerSpan{0, 9}},
      {"not yet complete", TBytes(kRead.begin(), kRead.end() - 1), std::nullopt},
      {"a chance CRC before the byte count is in", chance, std::nullopt},
      {"wrong CRC", Join({TBytes(kRead.begin(), kRead.end() - 1), {0x00}}), std::nullopt},
      {"two bytes", HexToBytes("0103"), std::nullopt},
      {"exception behind noise", Join({kNoise, exception}), TRtuAnswerSpan{2, 5}},
      {"another device behind noise", Join({kNoise, WithCrc("05 03 04 10 10 10 11")}),
       std::nullopt},
      {"another function behind noise", Join({kNoise, WithCrc("01 04 04 10 10 10 11")}),
       std::nullopt},
      {"another device at the start, for the queue to judge", WithCrc("05 03 04 10 10 10 11"),
       TRtuAnswerSpan{0, 9}},
      // Address, write function and CRC: 4 bytes, from another device only.
      {"another device's short frame", HexToBytes("0205C0D3"), TRtuAnswerSpan{0, 4}},
      {"another device's short frame, noise behind", Join({HexToBytes("0205C0D3"), kNoise}),
       TRtuAnswerSpan{0, 4}},
      {"another device's short frame of 0Fh", WithCrc("02 0F"), TRtuAnswerSpan{0, 4}},
      {"the request's device in short: not yet complete", WithCrc("01 05"), std::nullopt},
      {"another device in short with a read function", WithCrc("02 03"), std::nullopt},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(FindRtuAnswer(row.Buffer, 0, kRequest), row.Found);
  }
}

// An answer that ended within the bytes of an earlier search was tried then; one that ends in
// the new bytes is tried now, and so is the whole buffer.
TEST(RtuAnswer, SkipsOnlyTheAnswersThatEndedWithinTheBytesTestedBefore) {
  const TBytes buffer = Join({kNoise, kRead, kNoise});
  EXPECT_EQ(FindRtuAnswer(buffer, 11, kRequest), std::nullopt);
  EXPECT_EQ(FindRtuAnswer(buffer, 10, kRequest), (TRtuAnswerSpan{2, 9}));
  EXPECT_EQ(FindRtuAnswer(kRead, 9, kRequest), (TRtuAnswerSpan{0, 9}));
}

}  // namespace
}  // namespace vorbel
