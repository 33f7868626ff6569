// Who watches the frames of the transaction queue: each request's frame as the send step hands
// it to the link, each frame a link hands back with what the answer handler made of it, and each
// request given up. For the traffic monitor; the queue calls it on the main thread, inline, so a
// watcher must be quick and must not call the queue back.
#pragma once

#include <cstdint>
#include <span>

#include "engine/unit_types.h"

namespace vorbel {

// What the answer handler took a received frame for.
enum class TFrameFate : std::uint8_t {
  ffAnswer,       // its request's answer, an exception reply included; a console answer
  ffRefused,      // from the request's device, but not an answer to that request
  ffWrongDevice,  // from another device than the request's
  ffUnmatched,    // no request awaited it: late, after Clear, or a stray frame
};

class IFrameObserver {
 public:
  virtual ~IFrameObserver() = default;
  // The frame as BuildFrame made it for the current framing; a repeat is a transmission after
  // the request's first.
  virtual void FrameSent(const TPack& request, std::span<const std::uint8_t> frame,
                         bool repeat) = 0;
  // The frame as HandleAnswer was handed it (the TCP header included; a serial link's without
  // the CRC, an ASCII one's decoded, LRC included). The request is the one it was matched with,
  // none for ffUnmatched.
  virtual void FrameReceived(std::span<const std::uint8_t> frame, const TPack* request,
                             TFrameFate fate) = 0;
  // The request's last attempt timed out (a console request's only one).
  virtual void RequestGivenUp(const TPack& request) = 0;
};

}  // namespace vorbel
