// The monitor's one-line reading of a frame: "read 03h 0064h×10", "answer 03h 20 bytes",
// "echo 0005=002Ah", "exception 02 illegal data address". Addresses, values and function codes
// are hexadecimal with an "h" after them (an address and its value share one), counts decimal.
#pragma once

#include <string>
#include <string_view>

#include "traffic/pdu_meaning.h"
#include "traffic/traffic_ring.h"
#include "traffic/traffic_types.h"

namespace vorbel {

std::string PduSummary(const TPduMeaning& meaning);

// The summary of a recorded frame on its link: dropped bytes are "dropped 5 bytes", a frame with
// nothing after the device address "empty".
std::string FrameSummary(const TFrameView& frame, const TLinkInfo& link);

// The error page's line of an exception reply ("[20.12.2026 17:30:00] 83 02 ": the reply's
// function code and data) read as the monitor reads the reply: "exception 02 illegal data
// address"; "" for any other line.
std::string ErrorLineHint(std::string_view line);

}  // namespace vorbel
