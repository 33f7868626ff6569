// Per-device counts of the exchanges, kept from every frame whether the monitor's list records it
// or not, and reset with the status bar's counters. A frame counts for the device whose address it
// carries; dropped bytes carry none and are counted apart.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "traffic/frame_event.h"
#include "traffic/line_frame.h"
#include "traffic/response_histogram.h"

namespace vorbel {

struct TDeviceStats {
  std::uint64_t Requests = 0;  // first transmissions
  std::uint64_t Repeats = 0;
  std::uint64_t Answers = 0;  // exception replies included
  std::uint64_t TimeOuts = 0;
  std::map<std::uint8_t, std::uint64_t> Exceptions;  // answers by exception code
  // Answers refused: late ones, strays, and answers to requests for another device.
  std::uint64_t Late = 0;
  std::uint64_t Stray = 0;
  std::uint64_t WrongDevice = 0;
  TResponseHistogram ResponseTimes;  // of the answers whose response time was measured
};

class TTrafficStats {
 public:
  void Count(const TFrameEvent& event, const TFrameKey& key);
  void Reset();

  // Nothing for a device no frame has carried since the reset.
  const TDeviceStats* Device(std::uint8_t device) const;
  // The devices that have counts, in ascending order.
  std::vector<std::uint8_t> Devices() const;
  std::uint64_t DroppedRuns() const { return FDroppedRuns; }
  std::uint64_t DroppedBytes() const { return FDroppedBytes; }

 private:
  // Made at a device's first frame: most runs see one device, a search up to 247.
  std::array<std::unique_ptr<TDeviceStats>, 256> FDevices;
  std::uint64_t FDroppedRuns = 0;
  std::uint64_t FDroppedBytes = 0;
};

}  // namespace vorbel
