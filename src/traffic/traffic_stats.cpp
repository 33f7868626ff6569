/*
 * Sorts frames into counters by their outcome: dropped bytes go to two totals of their own, the
 * rest to the entry of the device address in the key. An entry is allocated at its device's first
 * frame, so a filled slot is what Device and Devices take as having counts.
 */
#include "traffic/traffic_stats.h"

#include <algorithm>
#include <limits>

namespace vorbel {

void TTrafficStats::Count(const TFrameEvent& event, const TFrameKey& key) {
  if (event.Outcome == TFrameOutcome::foDropped) {
    ++FDroppedRuns;
    FDroppedBytes += event.Bytes.size();
    return;
  }
  // A frame whose key holds no address is left uncounted and allocates nothing.
  if (!key.Device) return;
  auto& slot = FDevices[*key.Device];
  if (!slot) slot = std::make_unique<TDeviceStats>();
  TDeviceStats& stats = *slot;
  switch (event.Outcome) {
    case TFrameOutcome::foSent:
      ++stats.Requests;
      break;
    case TFrameOutcome::foRepeat:
      ++stats.Repeats;
      break;
    case TFrameOutcome::foAnswer:
      ++stats.Answers;
      if (key.Exception) ++stats.Exceptions[*key.Exception];
      // Clamped before narrowing to 32 bits: 5,000,000,000 counts as 4,294,967,295, where a bare
      // cast would wrap to 705,032,704.
      if (event.ResponseUs)
        stats.ResponseTimes.Add(static_cast<std::uint32_t>(std::clamp<std::int64_t>(
            *event.ResponseUs, 0, std::numeric_limits<std::uint32_t>::max())));
      break;
    case TFrameOutcome::foLate:
      ++stats.Late;
      break;
    case TFrameOutcome::foStray:
      ++stats.Stray;
      break;
    case TFrameOutcome::foWrongDevice:
      ++stats.WrongDevice;
      break;
    case TFrameOutcome::foTimeOut:
      ++stats.TimeOuts;
      break;
    case TFrameOutcome::foDropped:
      break;
  }
}

void TTrafficStats::Reset() {
  // Frees the entries, so a pointer got from Device earlier must not be used afterwards.
  for (auto& device : FDevices)
    device.reset();
  FDroppedRuns = 0;
  FDroppedBytes = 0;
}

const TDeviceStats* TTrafficStats::Device(std::uint8_t device) const {
  return FDevices[device].get();
}

std::vector<std::uint8_t> TTrafficStats::Devices() const {
  std::vector<std::uint8_t> devices;
  for (std::size_t i = 0; i < FDevices.size(); ++i) {
    if (FDevices[i]) devices.push_back(static_cast<std::uint8_t>(i));
  }
  return devices;
}

}  // namespace vorbel
