/*
 * Writes each reported frame out as it comes, as a text line on standard error, as pcapng blocks
 * in a capture file, or both, and searches the traffic ring for the newest matching frame.
 */
#include "cli/cli_traffic.h"

#include <cerrno>
#include <cstring>

#include "traffic/traffic_text.h"

namespace vorbel {

TCliTraffic::TCliTraffic(bool trace, const std::string& captureFile, const TTimeOrigin& origin)
    : FTrace(trace), FOrigin(origin) {
  if (captureFile.empty()) return;
  FCapture = std::fopen(captureFile.c_str(), "wb");
  if (FCapture == nullptr) {
    std::fprintf(stderr, "vorbel-cli: %s: %s\n", captureFile.c_str(), std::strerror(errno));
    return;
  }
  // The file's opening blocks must precede those of any frame, so they are written here, before a
  // frame can be reported.
  TPcapngWriter::Begin(FBlocks);
  std::fwrite(FBlocks.data(), 1, FBlocks.size(), FCapture);
}

TCliTraffic::~TCliTraffic() {
  if (FCapture != nullptr) std::fclose(FCapture);
}

void TCliTraffic::FrameReported(const TFrameView& frame, const TLinkInfo& link) {
  if (FTrace) std::fprintf(stderr, "%s\n", TrafficLine(frame, link, FOrigin).c_str());
  if (FCapture == nullptr) return;
  FBlocks.clear();
  FWriter.Append(frame, link, FOrigin, FBlocks);
  std::fwrite(FBlocks.data(), 1, FBlocks.size(), FCapture);
  // Otherwise the newest blocks would wait in the stdio buffer and be lost if the process were
  // killed.
  std::fflush(FCapture);
}

std::optional<TFrameView> LastFrameOf(const TTrafficRing& ring, TFrameOutcome outcome,
                                      bool exception) {
  // The test reads i before the decrement, so the body runs from Size() - 1 down to 0 and an empty
  // ring skips it.
  for (std::size_t i = ring.Size(); i-- > 0;) {
    const TFrameView frame = ring.At(i);
    if (frame.Outcome == outcome && (!exception || frame.Key.Exception)) return frame;
  }
  return std::nullopt;
}

}  // namespace vorbel
