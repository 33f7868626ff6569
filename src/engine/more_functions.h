// The functions beyond the reads and writes of the register pages: the requests of 08h
// diagnostics, 11h report server id, 16h mask write register, 17h read/write multiple registers
// and 2Bh/0Eh read device identification, and the rules their answers must keep.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/unit_types.h"

namespace vorbel {

inline constexpr std::uint8_t kDiagnostics = 0x08;
inline constexpr std::uint8_t kReportServerId = 0x11;
inline constexpr std::uint8_t kMaskWrite = 0x16;
inline constexpr std::uint8_t kReadWriteRegisters = 0x17;
inline constexpr std::uint8_t kEncapsulated = 0x2B;
inline constexpr std::uint8_t kReadDeviceId = 0x0E;  // the MEI type of 2Bh

// 08h sub-function 00h: the device returns the request as it came.
inline constexpr std::uint16_t kReturnQueryData = 0x0000;

// The protocol's limits: 121 registers written and 125 read by one 17h request, so that the
// request (10 + 2 x 121 bytes) and the answer (2 + 2 x 125) fit a PDU of 253 bytes.
inline constexpr std::size_t kMaxReadWriteWrites = 121;
inline constexpr std::uint16_t kMaxReadWriteReads = 125;

TBytes DiagnosticsRequest(std::uint16_t subFunction, std::uint16_t data);
TBytes ReportServerIdRequest();
TBytes MaskWriteRequest(std::uint16_t address, std::uint16_t andMask, std::uint16_t orMask);
// values: 1 to kMaxReadWriteWrites registers; readCount 1 to kMaxReadWriteReads.
TBytes ReadWriteRequest(std::uint16_t readStart, std::uint16_t readCount, std::uint16_t writeStart,
                        std::span<const std::uint16_t> values);

// The read device id codes of 2Bh/0Eh that read a whole category, each holding the ones before.
enum class TIdentLevel : std::uint8_t { ilBasic = 1, ilRegular = 2, ilExtended = 3 };
TBytes DeviceIdRequest(TIdentLevel level, std::uint8_t firstObject);

// Whether an answer (function code and data) of the device asked fits a request of these
// functions (pdu), beyond its function code:
//   - 08h: as long as the request, with its sub-function; 00h returns the request whole;
//   - 11h: a byte count of at least 1 and as many bytes after it;
//   - 16h: the request whole;
//   - 17h: a byte count of two per register read, and as many bytes after it;
//   - 2Bh/0Eh: the request's read device id code, and objects that end where the answer ends.
// Nothing for a request of another function; an exception reply is not looked at here.
std::optional<bool> FitsMoreFunctionAnswer(std::span<const std::uint8_t> answer,
                                           std::span<const std::uint8_t> pdu);

struct TIdentObject {
  std::uint8_t Id = 0;
  std::string Value;  // the object's bytes as they came
  friend bool operator==(const TIdentObject&, const TIdentObject&) = default;
};

// One answer of 2Bh/0Eh.
struct TDeviceIdPage {
  std::uint8_t Conformity = 0;
  bool MoreFollows = false;  // FFh: the objects from NextObject on need another request
  std::uint8_t NextObject = 0;
  std::vector<TIdentObject> Objects;
};

// The answer (function code and data) decoded; nothing when it is not a whole 2Bh/0Eh answer.
std::optional<TDeviceIdPage> ParseDeviceIdAnswer(std::span<const std::uint8_t> answer);

// The protocol's name of an object: "VendorName", "ProductCode", "MajorMinorRevision",
// "VendorUrl", "ProductName", "ModelName", "UserApplicationName" for 00h to 06h; "Object 80h"
// and so on for the others.
std::string IdentObjectName(std::uint8_t id);

// Reads a device's whole identification, one request after another while the device says that
// more follows.
class TDeviceIdReader {
 public:
  explicit TDeviceIdReader(TIdentLevel level) : FLevel(level) {}

  // The next request to send.
  TBytes Request() const { return DeviceIdRequest(FLevel, FNext); }
  enum class TStep { stMore, stDone, stBadAnswer, stNoProgress };
  // Takes in the answer to Request(). stNoProgress: the device asks to go on from an object
  // not beyond the one asked for, which would repeat for ever.
  TStep Accept(std::span<const std::uint8_t> answer);
  const std::vector<TIdentObject>& Objects() const { return FObjects; }
  std::uint8_t Conformity() const { return FConformity; }

 private:
  TIdentLevel FLevel;
  std::uint8_t FNext = 0;
  std::uint8_t FConformity = 0;
  std::vector<TIdentObject> FObjects;
};

}  // namespace vorbel
