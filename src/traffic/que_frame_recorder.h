// The transaction queue's frames on the traffic monitor: the queue reports each frame as it
// handles it (IFrameObserver) and this puts it on the line's terms. A serial answer comes
// without the CRC the link checked, which is put back, and an ASCII one decoded, which is
// written again as its characters; a received frame that matched no request is late when it
// answers a request given up (TCP: by its transaction id; a serial line: nothing was sent since),
// otherwise stray; a request's response time runs from its latest transmission, on the steady
// clock in microseconds. Main thread only, as the queue is.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>

#include "engine/frame_observer.h"
#include "engine/unit_frame.h"
#include "engine/unit_types.h"
#include "traffic/traffic_monitor.h"
#include "traffic/traffic_types.h"

namespace vorbel {

// The monitor's link for the queue's framing: RTU and ASCII also where they go over TCP.
TLinkInfo TrafficLinkOf(const TFraming& framing, std::string name);

class TQueFrameRecorder final : public IFrameObserver {
 public:
  using TClockUs = std::function<std::int64_t()>;
  explicit TQueFrameRecorder(TTrafficMonitor& monitor, TClockUs clock = &TTimeOrigin::SteadyNowUs);

  // The link whose frames follow, from its opening on: its kind decides how they stood on the line.
  void LinkOpened(TLinkInfo info);

  void FrameSent(const TPack& request, std::span<const std::uint8_t> frame, bool repeat) override;
  void FrameReceived(std::span<const std::uint8_t> frame, const TPack* request,
                     TFrameFate fate) override;
  void RequestGivenUp(const TPack& request) override;
  // Bytes the link dropped, as they came from the line: no frame could begin there, or it never
  // ended.
  void BytesDropped(std::span<const std::uint8_t> bytes);

 private:
  // Given-up requests remembered for their late answers: far more than a link has in flight.
  static constexpr std::size_t kGivenUpKept = 64;
  // Requests sent and not yet ended; the queue's Clear ends requests without telling the frames'
  // observer, so the table is emptied past this size rather than left to grow.
  static constexpr std::size_t kSentKept = 65536;

  std::span<const std::uint8_t> OnTheLine(std::span<const std::uint8_t> frame);
  bool AnswersGivenUp(std::span<const std::uint8_t> frame) const;
  void Report(TFrameDirection direction, TFrameOutcome outcome, const TPack* request,
              std::span<const std::uint8_t> bytes, std::int64_t now,
              std::optional<std::int64_t> responseUs = std::nullopt);

  TTrafficMonitor& FMonitor;
  TClockUs FClock;
  TLinkId FLink = 0;
  TLinkKind FKind = TLinkKind::lkTcp;
  bool FNoCheckSum = false;
  std::unordered_map<std::uint64_t, std::int64_t> FSentAt;  // by request key
  std::array<std::uint16_t, kGivenUpKept> FGivenUpIds{};    // TCP: the latest transaction ids
  std::size_t FGivenUpCount = 0;
  bool FGivenUpLast = false;  // serial: the latest request ended by its time-out
  TBytes FLine;               // a received frame as it stood on the line, reused
};

}  // namespace vorbel
