/*
 * Builds the requests of five further function codes, checks whether an answer fits its request,
 * and decodes device identification. Requests start with the function code and carry words high
 * byte first. FitsMoreFunctionAnswer judges one answer against its request and uses
 * ParseDeviceIdAnswer for identification pages. TDeviceIdReader parses the same pages to collect
 * their objects and tells its caller after each whether another request is needed.
 */
#include "engine/more_functions.h"

#include <algorithm>
#include <array>

namespace vorbel {

namespace {

void PutWord(TBytes& bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFFU));
}

std::uint16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}

bool Same(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// fc, byte count, and as many bytes as it says.
bool CountedBytes(std::span<const std::uint8_t> answer) {
  return answer.size() >= 2 && answer.size() == std::size_t{2} + answer[1];
}

// 2Bh, 0Eh, read code, conformity, more follows, next object id, number of objects.
constexpr std::size_t kDeviceIdHeader = 7;
constexpr std::uint8_t kMoreFollows = 0xFF;

}  // namespace

TBytes DiagnosticsRequest(std::uint16_t subFunction, std::uint16_t data) {
  TBytes pdu{kDiagnostics};
  PutWord(pdu, subFunction);
  PutWord(pdu, data);
  return pdu;
}

TBytes ReportServerIdRequest() {
  return {kReportServerId};
}

TBytes MaskWriteRequest(std::uint16_t address, std::uint16_t andMask, std::uint16_t orMask) {
  TBytes pdu{kMaskWrite};
  PutWord(pdu, address);
  PutWord(pdu, andMask);
  PutWord(pdu, orMask);
  return pdu;
}

TBytes ReadWriteRequest(std::uint16_t readStart, std::uint16_t readCount, std::uint16_t writeStart,
                        std::span<const std::uint16_t> values) {
  TBytes pdu{kReadWriteRegisters};
  PutWord(pdu, readStart);
  PutWord(pdu, readCount);
  PutWord(pdu, writeStart);
  PutWord(pdu, static_cast<std::uint16_t>(values.size()));
  // The count is a single byte, so values may hold at most 127 registers; 128 would already need
  // the value 256.
  pdu.push_back(static_cast<std::uint8_t>(2 * values.size()));
  for (const std::uint16_t value : values)
    PutWord(pdu, value);
  return pdu;
}

TBytes DeviceIdRequest(TIdentLevel level, std::uint8_t firstObject) {
  return {kEncapsulated, kReadDeviceId, static_cast<std::uint8_t>(level), firstObject};
}

// No value means that the request is not one judged here, while false means that it is and the
// answer does not fit.
std::optional<bool> FitsMoreFunctionAnswer(std::span<const std::uint8_t> answer,
                                           std::span<const std::uint8_t> pdu) {
  if (pdu.empty()) return std::nullopt;
  switch (pdu[0]) {
    case kDiagnostics:
      // The sizes are tested first because first(3) requires three bytes in both spans.
      if (pdu.size() < 3 || answer.size() != pdu.size() || !Same(answer.first(3), pdu.first(3)))
        return false;
      // Return Query Data must echo its data word too. Other sub-functions may answer with a
      // different word, such as a counter, so for them the function and sub-function suffice.
      return Word(pdu[1], pdu[2]) != kReturnQueryData || Same(answer, pdu);
    case kReportServerId:
      return CountedBytes(answer) && answer[1] >= 1;
    case kMaskWrite:
      return Same(answer, pdu);
    case kReadWriteRegisters:
      // The answer holds the registers read, not those written, so its byte count is held against
      // the read quantity: 10 registers need 20 bytes.
      return pdu.size() >= 5 && CountedBytes(answer) && answer[1] == 2 * Word(pdu[3], pdu[4]);
    case kEncapsulated:
      // Other uses of the encapsulated function are left unjudged, as is a request too short to
      // hold a read code.
      if (pdu.size() < 3 || pdu[1] != kReadDeviceId) return std::nullopt;
      return answer.size() >= 3 && answer[2] == pdu[2] && ParseDeviceIdAnswer(answer).has_value();
    default:
      return std::nullopt;
  }
}

std::optional<TDeviceIdPage> ParseDeviceIdAnswer(std::span<const std::uint8_t> answer) {
  if (answer.size() < kDeviceIdHeader || answer[0] != kEncapsulated || answer[1] != kReadDeviceId)
    return std::nullopt;
  if (answer[4] != 0x00 && answer[4] != kMoreFollows) return std::nullopt;
  TDeviceIdPage page;
  page.Conformity = answer[3];
  page.MoreFollows = answer[4] == kMoreFollows;
  page.NextObject = answer[5];
  std::size_t at = kDeviceIdHeader;
  for (std::size_t i = 0; i < answer[6]; ++i) {
    // An object takes an id, a length and that many bytes: one of length 3 at offset 7 moves the
    // offset to 12. The first test guards the read of the length in the second. The offset never
    // passes the size, so the unsigned subtractions do not wrap.
    if (answer.size() - at < 2 || answer.size() - at - 2 < answer[at + 1]) return std::nullopt;
    const auto begin = answer.begin() + static_cast<std::ptrdiff_t>(at + 2);
    page.Objects.push_back({answer[at], std::string(begin, begin + answer[at + 1])});
    at += std::size_t{2} + answer[at + 1];
  }
  // Bytes left over after the announced number of objects make the whole answer invalid.
  if (at != answer.size()) return std::nullopt;
  return page;
}

std::string IdentObjectName(std::uint8_t id) {
  static constexpr std::array<const char*, 7> kNames{
      "VendorName",  "ProductCode", "MajorMinorRevision", "VendorUrl",
      "ProductName", "ModelName",   "UserApplicationName"};
  if (id < kNames.size()) return kNames[id];
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Ids from 07h up have no name in the table, so 80h shows as "Object 80h".
  return std::string("Object ") + kDigits[id >> 4] + kDigits[id & 0x0F] + "h";
}

TDeviceIdReader::TStep TDeviceIdReader::Accept(std::span<const std::uint8_t> answer) {
  const std::optional<TDeviceIdPage> page = ParseDeviceIdAnswer(answer);
  if (!page) return TStep::stBadAnswer;
  FConformity = page->Conformity;
  // Added before the progress check below, so a page that ends in stNoProgress still contributes
  // its objects.
  FObjects.insert(FObjects.end(), page->Objects.begin(), page->Objects.end());
  if (!page->MoreFollows) return TStep::stDone;
  // Each answer carries at least the object asked for, so the next one lies beyond it.
  if (page->NextObject <= FNext) return TStep::stNoProgress;
  // The object asked for rises strictly and fits one byte, which bounds the number of requests
  // even if a device keeps announcing more.
  FNext = page->NextObject;
  return TStep::stMore;
}

}  // namespace vorbel
