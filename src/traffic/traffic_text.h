// A recorded frame as one line of the monitor, which --trace writes and the text file holds:
//   2026-12-20 17:30:00.123456  <-  TCP 127.0.0.1:1502  01  registers  #0007  answer 03h 20 bytes
//   2.345 ms  | 00 07 00 00  00 17 01 03 ...
// (one line): the local date and time with microseconds; "->" out, "<-" in, "--" for a request
// given up, which was not on the line; the link; the device; the purpose; on TCP the transaction
// id; a mark in brackets for a frame that is not the plain exchange ("[late]", "[stray]",
// "[wrong device]", "[repeat]", "[time-out]"); the summary; an answer's response time; the bytes
// as they stood on the line. Fields are two blanks apart; one that is unknown reads "--".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/unit_types.h"
#include "traffic/traffic_filter.h"
#include "traffic/traffic_ring.h"
#include "traffic/traffic_types.h"

namespace vorbel {

std::string DirectionText(const TFrameView& frame);
// "TCP", "RTU", "ASCII".
std::string LinkKindText(TLinkKind kind);
// "TCP 127.0.0.1:1502" where the device's end is known, else the kind and the link's name.
std::string LinkText(const TLinkInfo& link);
// "registers", "console", "search", "ping", "configurator"; "--" for a frame without a request.
std::string PurposeText(std::optional<TReqPurpose> purpose);
// "sent", "repeat", "answer", "late", "stray", "wrong device", "dropped", "time-out".
std::string OutcomeText(TFrameOutcome outcome);
// The outcome's mark on the line, or "" for the plain exchange (sent, answer, dropped, whose
// summary says it).
std::string OutcomeMark(TFrameOutcome outcome);
// "2.345 ms".
std::string ResponseTimeText(std::int64_t us);
// The spaced hex dump without the blanks after its last byte: "01 03 00 64  00 0A".
std::string BytesText(std::span<const std::uint8_t> bytes);
// "2026-12-20 17:30:00.123456" in the local time zone.
std::string LocalTimeText(std::int64_t wallUs);

std::string TrafficLine(const TFrameView& frame, const TLinkInfo& link, const TTimeOrigin& origin);

// The ring's frames that pass the filter, a line each, UTF-8 with CR LF line ends (the summaries
// hold "×", which Windows-1251 has not).
std::string TrafficText(const TTrafficRing& ring, const TTrafficFilter& filter = {});

}  // namespace vorbel
