// --trace and --capture: every frame the queue sends and receives, as the traffic monitor reports
// it, written to standard error as the monitor's line and to a pcapng capture as it comes, so
// that a run cut short keeps what it saw.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "traffic/pcapng_writer.h"
#include "traffic/traffic_monitor.h"

namespace vorbel {

class TCliTraffic final : public ITrafficListener {
 public:
  // An empty capture name writes none; one that cannot be opened is reported on standard error.
  TCliTraffic(bool trace, const std::string& captureFile, const TTimeOrigin& origin);
  ~TCliTraffic() override;
  TCliTraffic(const TCliTraffic&) = delete;
  TCliTraffic& operator=(const TCliTraffic&) = delete;

  void FrameReported(const TFrameView& frame, const TLinkInfo& link) override;

 private:
  const bool FTrace;
  const TTimeOrigin FOrigin;
  std::FILE* FCapture = nullptr;
  TPcapngWriter FWriter;
  std::string FBlocks;  // reused
};

// The newest recorded frame with the outcome, and for an answer with an exception code when
// exception is set: what a failure's message names.
std::optional<TFrameView> LastFrameOf(const TTrafficRing& ring, TFrameOutcome outcome,
                                      bool exception = false);

}  // namespace vorbel
