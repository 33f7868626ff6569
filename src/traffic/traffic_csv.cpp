/*
 * Writes recorded frames as CSV text: TrafficCsv puts the header first and appends a row for each
 * frame the filter passes, in the ring's order from the oldest. The header and the rows list their
 * fields separately, so a column has to be added at the same position in both.
 */
#include "traffic/traffic_csv.h"

#include <array>

#include "engine/csv_record.h"
#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "traffic/frame_summary.h"
#include "traffic/traffic_text.h"

namespace vorbel {

namespace {

// A list of fewer than eleven fields still compiles and leaves the last ones empty.
std::string Row(const std::array<std::string, 11>& fields) {
  return CsvRecord(fields);
}

}  // namespace

std::string TrafficCsvHeader() {
  return Row({"time", "direction", "link", "device", "purpose", "transaction", "function",
              "outcome", "summary", "response_us", "bytes"});
}

std::string TrafficCsvRow(const TFrameView& frame, const TLinkInfo& link,
                          const TTimeOrigin& origin) {
  std::string direction = frame.Direction == TFrameDirection::fdOut ? "out" : "in";
  // A time-out is recorded as outgoing, though nothing was sent at that moment.
  if (frame.Outcome == TFrameOutcome::foTimeOut) direction = "--";
  // A missing value gives an empty field, not a zero: transaction 0 reads "0000".
  return Row({
      LocalTimeText(origin.WallAt(frame.TimeUs)),
      direction,
      LinkText(link),
      frame.Key.Device ? HexByte(*frame.Key.Device) : "",
      frame.Purpose ? PurposeText(frame.Purpose) : "",
      frame.Key.TransId ? IntToHex(*frame.Key.TransId, 4) : "",
      frame.Key.Function ? HexByte(*frame.Key.Function) : "",
      OutcomeText(frame.Outcome),
      FrameSummary(frame, link),
      frame.ResponseUs ? std::to_string(*frame.ResponseUs) : "",
      BytesText(frame.Bytes),
  });
}

std::string TrafficCsv(const TTrafficRing& ring, const TTrafficFilter& filter) {
  std::string csv = TrafficCsvHeader();
  for (std::size_t i = 0; i < ring.Size(); ++i) {
    const TFrameView frame = ring.At(i);
    const TLinkInfo& link = ring.Link(frame.Link);
    if (filter.Matches(frame, link)) csv += TrafficCsvRow(frame, link, ring.Origin());
  }
  return csv;
}

}  // namespace vorbel
