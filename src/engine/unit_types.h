// Shared types of the transaction engine: byte strings, queued requests, register arrays and
// the number bases and value formats that every entry field and grid uses.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vorbel {

// Frames, protocol data units and device addresses: 8-bit bytes with a length, no terminator.
using TBytes = std::vector<std::uint8_t>;

enum class TPackState : std::uint8_t { psNew = 0, psSent = 1, psAnswered = 2 };

// Who issued a request; decides where its answer goes. The value 3 is not used.
enum class TReqPurpose : std::uint8_t {
  rpConsole = 0,
  rpRegisters = 1,
  rpSearch = 2,
  rpPing = 4,
  rpConfigRead = 5,
  rpConfigWrite = 6,
  // A request of a function that no page polls (device identification, diagnostics, the
  // commands of vorbel-cli): its answer goes to the queue's Functions.
  rpFunction = 7,
};

// One queued request.
struct TPack {
  std::array<std::uint8_t, 6> Header{};  // TCP header: transaction id, protocol id 0, length
  TBytes Addr;                           // one byte; empty for console requests
  TBytes Pdu;                            // function code and data
  std::int32_t Value = 0;                // start address of a read, value of a monitor write
  std::uint16_t TransId = 0;             // id of the latest transmission
  std::int64_t SendTime = 0;             // tick of the latest transmission
  // Transmissions so far. Wider than a byte so that a hand-edited MaxAttempts above 254 cannot
  // wrap it into an endless repeat.
  std::int32_t Attempts = 0;
  TPackState State = TPackState::psNew;
  TReqPurpose Purpose = TReqPurpose::rpConsole;
  // A request not yet sent waits this long after SendTime: the ping's pause between two pings.
  std::int32_t HoldMs = 0;
  // Given by the queue at Enqueue, one of its own per request: finds a request again after a
  // consumer's callback has changed the queue around it.
  std::uint64_t Key = 0;
};

struct TRegEntry {
  std::uint16_t Addr = 0;
  std::uint16_t Value = 0;
  friend bool operator==(const TRegEntry&, const TRegEntry&) = default;
};
using TRegArray = std::vector<TRegEntry>;

// Number system of an entry field or an address column; kept as the field's tag.
enum class TNumBase : std::int32_t { nbBin = 0, nbDec = 1, nbHex = 2 };

// Display format of a register value.
enum class TValFormat : std::int32_t { vfBin = 0, vfWord = 1, vfInt = 2, vfHex = 3 };

// A 24-bit colour as the window draws it.
struct TColor {
  std::uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const TColor&, const TColor&) = default;
};

namespace colors {
inline constexpr TColor White{255, 255, 255};
inline constexpr TColor Green{0, 128, 0};
inline constexpr TColor Red{255, 0, 0};
inline constexpr TColor Blue{0, 0, 255};
inline constexpr TColor Lime{0, 255, 0};
inline constexpr TColor Maroon{128, 0, 0};
inline constexpr TColor SkyBlue{166, 202, 240};
}  // namespace colors

}  // namespace vorbel
