// Recorded frames as CSV (RFC 4180: a header row, fields quoted where they hold a comma, a
// double quote or a line end, CR LF after every row), UTF-8 without a byte order mark. One row a
// frame, the fields of the monitor's line apart, for a spreadsheet or a script:
//   time,direction,link,device,purpose,transaction,function,outcome,summary,response_us,bytes
// direction is "out", "in", or "--" for a request given up; device, transaction and function
// are hexadecimal as on the monitor ("01", "0007", "83"), empty where the frame has none;
// response_us is an answer's response time in microseconds.
#pragma once

#include <string>
#include <string_view>

#include "traffic/traffic_filter.h"
#include "traffic/traffic_ring.h"
#include "traffic/traffic_types.h"

namespace vorbel {

std::string TrafficCsvHeader();
// One row with its CR LF.
std::string TrafficCsvRow(const TFrameView& frame, const TLinkInfo& link,
                          const TTimeOrigin& origin);

// The header and a row for each of the ring's frames that pass the filter.
std::string TrafficCsv(const TTrafficRing& ring, const TTrafficFilter& filter = {});

}  // namespace vorbel
