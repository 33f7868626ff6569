// The traffic monitor's core: every frame that the queue and the links report goes to the
// statistics, to the listener (the command line's trace and capture), and, unless the monitor is
// paused, into the ring that the monitor's list shows and saves. Main thread only.
#pragma once

#include <cstdint>

#include "traffic/frame_event.h"
#include "traffic/traffic_ring.h"
#include "traffic/traffic_stats.h"
#include "traffic/traffic_types.h"

namespace vorbel {

// Told of every frame as it is reported, paused or not. The view's Seq is not set, and its bytes
// are valid during the call only.
class ITrafficListener {
 public:
  virtual ~ITrafficListener() = default;
  virtual void FrameReported(const TFrameView& frame, const TLinkInfo& link) = 0;
};

class TTrafficMonitor {
 public:
  explicit TTrafficMonitor(TTimeOrigin origin = TTimeOrigin::Now(),
                           std::size_t maxFrames = TTrafficRing::kDefaultMaxFrames,
                           std::size_t maxBytes = TTrafficRing::kDefaultMaxBytes);

  ITrafficListener* Listener = nullptr;

  TLinkId OpenLink(TLinkInfo info) { return FRing.OpenLink(std::move(info)); }
  void Report(const TFrameEvent& event);

  // While paused the list keeps what it holds: frames are counted, not recorded.
  void SetPaused(bool paused) { FPaused = paused; }
  bool Paused() const { return FPaused; }
  std::uint64_t MissedWhilePaused() const { return FMissed; }
  // Empties the list and its counts of frames fallen out and missed; the statistics stay.
  void Clear();

  const TTrafficRing& Ring() const { return FRing; }
  TTrafficStats& Stats() { return FStats; }
  const TTrafficStats& Stats() const { return FStats; }

 private:
  TTrafficRing FRing;
  TTrafficStats FStats;
  bool FPaused = false;
  std::uint64_t FMissed = 0;
};

}  // namespace vorbel
