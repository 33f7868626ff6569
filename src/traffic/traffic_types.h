// The vocabulary of the traffic monitor: which way a frame went, on what kind of link, how it
// ended, the link it went over, and the clock its times are read from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorbel {

enum class TFrameDirection : std::uint8_t {
  fdOut = 0,  // from the program to the device
  fdIn = 1,   // from the line to the program
};

enum class TLinkKind : std::uint8_t { lkTcp = 0, lkRtu = 1, lkAscii = 2 };

// What became of a frame, or of the request it carried.
enum class TFrameOutcome : std::uint8_t {
  foSent = 0,         // a request's first transmission
  foRepeat = 1,       // a request sent again: after a time-out, or asked for again (05h)
  foAnswer = 2,       // the answer of its request, exception replies included
  foLate = 3,         // an answer to a request already given up
  foStray = 4,        // an answer that matches no request, or does not fit the one it came for
  foWrongDevice = 5,  // an answer from another device than the request's
  foDropped = 6,      // bytes the link discarded: no frame could begin there, or it never ended
  foTimeOut = 7,      // a request given up after its last attempt: the bytes it last went out as
};
inline constexpr int kFrameOutcomeCount = 8;

// An end of a TCP connection as far as it is known: Size 0 (unknown), 4 (IPv4) or 16 (IPv6)
// address bytes in network order, and a port (0: unknown).
struct TEndpoint {
  std::array<std::uint8_t, 16> Address{};
  std::uint8_t Size = 0;
  std::uint16_t Port = 0;
  friend bool operator==(const TEndpoint&, const TEndpoint&) = default;
};

// One opened link. A TCP link is one connection: a reconnection is a new link, so that a
// capture keeps the byte streams of the two connections apart.
struct TLinkInfo {
  TLinkKind Kind = TLinkKind::lkTcp;
  std::string Name;         // as the monitor names it: the address typed, the serial port
  bool NoCheckSum = false;  // serial: frames go out without CRC or LRC, answers are not checked
  TEndpoint Local;          // TCP: the program's end
  TEndpoint Peer;           // TCP: the device's end
};

// Record times are microseconds of the steady clock, the one the serial I/O thread stamps its
// bytes with. The origin pairs one steady reading with the wall clock, so that times are shown
// and captured as dates, and a change of the system's time does not reorder them.
struct TTimeOrigin {
  std::int64_t SteadyUs = 0;
  std::int64_t WallUs = 0;  // microseconds since 1970-01-01 00:00 UTC at SteadyUs
  static TTimeOrigin Now();
  static std::int64_t SteadyNowUs();
  std::int64_t WallAt(std::int64_t steadyUs) const { return WallUs + (steadyUs - SteadyUs); }
};

}  // namespace vorbel
