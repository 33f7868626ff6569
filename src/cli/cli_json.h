// --json: one JSON object per line for scripts and CI, made of what the traffic monitor recorded
// of the exchanges. A read prints each value with the time and the response time of the answer
// that brought it; ping, scan and send each exchange's end: its answer, or its time-out.
//   {"address":"0001","value":"4097","time":"2026-12-20T18:21:02.354450Z","response_us":1021,
//    "outcome":"answer"}
//   {"device":"01","time":"...","outcome":"time-out","summary":"read 03h 0000h×1",
//    "bytes":"00 00 00 00  00 06 01 03  00 00 00 01"}
// Times are UTC with microseconds; response_us is left out where there is none.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unit_types.h"
#include "traffic/traffic_ring.h"

namespace vorbel::cli {

std::string JsonText(std::string_view text);
std::string JsonTime(std::int64_t wallUs);

// The sequence number the next recorded frame will have: a mark before an exchange.
std::uint64_t NextSeq(const TTrafficRing& ring);

// A value read: its address and value as the grid shows them, and the answer that brought it.
std::string JsonValue(const std::string& address, const std::string& value,
                      const TFrameView* answer, const TTimeOrigin& origin);

// The end of an exchange: an answer (refused ones too) or a request given up.
std::string JsonExchange(const TFrameView& frame, const TLinkInfo& link, const TTimeOrigin& origin);

// The exchanges' ends of the purpose recorded from the mark on, in their order.
std::vector<std::string> JsonExchanges(const TTrafficRing& ring, std::uint64_t fromSeq,
                                       TReqPurpose purpose);

// The register answers of a read recorded from the mark on, matched with the entries that the
// register monitor took from them (entries: in the order they came, two data bytes each): the
// answer of each entry by its address.
std::map<std::uint16_t, TFrameView> AnswersOfEntries(const TTrafficRing& ring,
                                                     std::uint64_t fromSeq,
                                                     const TRegArray& entries);

class TCliSession;

// JsonExchanges on the session's standard output.
void PrintJson(TCliSession& session, std::uint64_t fromSeq, TReqPurpose purpose);

}  // namespace vorbel::cli
