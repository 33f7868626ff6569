#include "links/rtu_answer.h"

#include "engine/unit_utils.h"

namespace vorbel {

namespace {

constexpr std::size_t kCrcSize = 2;
// Address, function, exception code and CRC: the shortest answer.
constexpr std::size_t kShortestAnswer = 5;
// Address, function and CRC: another device's short frame.
constexpr std::size_t kShortFrame = 4;

bool IsWriteFunction(std::uint8_t function) {
  return function == 0x05 || function == 0x06 || function == 0x0F || function == 0x10;
}

bool CrcMatches(std::span<const std::uint8_t> frame) {
  const std::size_t n = frame.size();
  const auto received = static_cast<std::uint16_t>(frame[n - 1] * 256 + frame[n - 2]);
  return received == Crc16(frame.first(n - kCrcSize));
}

}  // namespace

std::optional<std::size_t> RtuAnswerLength(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const std::uint8_t function = bytes[1];
  if (function >= 0x80) return kShortestAnswer;
  if (function >= 0x01 && function <= 0x04) {
    if (bytes.size() < 3) return std::nullopt;
    return std::size_t{3} + bytes[2] + kCrcSize;  // address, function, byte count, data, CRC
  }
  if (IsWriteFunction(function)) return 8;
  return std::nullopt;
}

std::optional<TRtuAnswerSpan> FindRtuAnswer(const TBytes& buffer, std::size_t tested,
                                            std::span<const std::uint8_t> request) {
  const std::size_t size = buffer.size();
  if (size <= kCrcSize) return std::nullopt;
  const std::span<const std::uint8_t> all(buffer);

  const std::optional<std::size_t> first = RtuAnswerLength(all);
  if (first && *first <= size && *first > tested && CrcMatches(all.first(*first)))
    return TRtuAnswerSpan{0, *first};
  // One frame in 256 or so ends in bytes whose first part has a matching CRC by chance (a CRC
  // ending in 00h): the whole buffer is not taken before the function's length is in.
  if ((!first || *first <= size) && CrcMatches(all)) return TRtuAnswerSpan{0, size};
  if (!request.empty() && all[0] != request[0] && IsWriteFunction(all[1]) && size >= kShortFrame &&
      kShortFrame > tested && CrcMatches(all.first(kShortFrame)))
    return TRtuAnswerSpan{0, kShortFrame};

  if (request.size() < 2) return std::nullopt;
  const std::uint8_t address = request[0];
  const std::uint8_t function = request[1];
  for (std::size_t start = 1; start + kShortestAnswer <= size; ++start) {
    if (all[start] != address || (all[start + 1] & 0x7FU) != function) continue;
    const std::optional<std::size_t> length = RtuAnswerLength(all.subspan(start));
    if (!length) continue;
    const std::size_t end = start + *length;
    if (end > tested && end <= size && CrcMatches(all.subspan(start, *length)))
      return TRtuAnswerSpan{start, *length};
  }
  return std::nullopt;
}

}  // namespace vorbel
