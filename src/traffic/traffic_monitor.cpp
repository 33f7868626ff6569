/*
 * Decodes the key of a reported frame once and gives the same key to the statistics, the listener
 * and the ring. The link comes from the ring, so OpenLink has to precede its frames.
 */
#include "traffic/traffic_monitor.h"

#include "traffic/line_frame.h"

namespace vorbel {

TTrafficMonitor::TTrafficMonitor(TTimeOrigin origin, std::size_t maxFrames, std::size_t maxBytes)
    : FRing(origin, maxFrames, maxBytes) {}

void TTrafficMonitor::Report(const TFrameEvent& event) {
  // Refers into the ring, whose Add may forget links, so the ring gets the frame last.
  const TLinkInfo& link = FRing.Link(event.Link);
  const TFrameKey key =
      PeekFrame(TFrameShape{link.Kind, link.NoCheckSum, event.Direction}, event.Bytes);
  FStats.Count(event, key);
  if (Listener != nullptr) {
    TFrameView frame;
    frame.TimeUs = event.TimeUs;
    frame.Direction = event.Direction;
    frame.Outcome = event.Outcome;
    frame.Link = event.Link;
    frame.Purpose = event.Purpose;
    frame.Key = key;
    frame.ResponseUs = event.ResponseUs;
    frame.Bytes = event.Bytes;
    Listener->FrameReported(frame, link);
  }
  if (FPaused) {
    ++FMissed;
    return;
  }
  FRing.Add(event, key);
}

void TTrafficMonitor::Clear() {
  FRing.Clear();
  FMissed = 0;
}

}  // namespace vorbel
