/*
 * Turns recorded frames into the monitor's text. TrafficText walks the ring from its oldest frame,
 * finds each frame's link, applies the filter and hands what passes to TrafficLine. That joins the
 * fields made by the small formatters, with the summary taken from FrameSummary. The formatters
 * share no state, and a frame's steady time becomes a date only through the origin passed along
 * with it.
 */
#include "traffic/traffic_text.h"

#include <cstdio>
#include <ctime>

#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "engine/wall_time.h"
#include "traffic/frame_summary.h"

namespace vorbel {

namespace {

constexpr const char* kSeparator = "  ";

// Any Size but 4 is printed as 16 address bytes, so the caller has to keep an unknown end (Size 0)
// out, as LinkText does. The brackets keep the colon before the port apart from those inside the
// address.
std::string EndpointText(const TEndpoint& end) {
  std::string text;
  if (end.Size == 4) {
    for (int i = 0; i < 4; ++i)
      text += (i > 0 ? "." : "") + std::to_string(end.Address[static_cast<std::size_t>(i)]);
  } else {
    // Groups without leading zeros; the longest run of zero groups is not shortened to "::".
    text = "[";
    for (std::size_t i = 0; i < 16; i += 2) {
      if (i > 0) text += ":";
      // Network order puts the high byte first: 0x20 and 0x01 make 0x2001, printed as 2001, while
      // 0x00 and 0x01 print as 1.
      const auto group = static_cast<unsigned>((end.Address[i] << 8) | end.Address[i + 1]);
      // Room for the four hex digits of a 16-bit group and the closing zero.
      char digits[5];
      std::snprintf(digits, sizeof digits, "%x", group);
      text += digits;
    }
    text += "]";
  }
  return text + ":" + std::to_string(end.Port);
}

}  // namespace

std::string BytesText(std::span<const std::uint8_t> bytes) {
  std::string dump = HexDump(bytes);
  while (!dump.empty() && dump.back() == ' ')
    dump.pop_back();
  return dump;
}

std::string DirectionText(const TFrameView& frame) {
  // Tested before the direction, which would otherwise give the given-up request an arrow.
  if (frame.Outcome == TFrameOutcome::foTimeOut) return "--";
  return frame.Direction == TFrameDirection::fdOut ? "->" : "<-";
}

std::string LinkKindText(TLinkKind kind) {
  switch (kind) {
    case TLinkKind::lkTcp:
      return "TCP";
    case TLinkKind::lkRtu:
      return "RTU";
    case TLinkKind::lkAscii:
      return "ASCII";
  }
  return {};
}

std::string LinkText(const TLinkInfo& link) {
  if (link.Kind == TLinkKind::lkTcp && link.Peer.Size != 0)
    return LinkKindText(link.Kind) + " " + EndpointText(link.Peer);
  return link.Name.empty() ? LinkKindText(link.Kind) : LinkKindText(link.Kind) + " " + link.Name;
}

std::string PurposeText(std::optional<TReqPurpose> purpose) {
  if (!purpose) return "--";
  switch (*purpose) {
    case TReqPurpose::rpConsole:
      return "console";
    case TReqPurpose::rpRegisters:
      return "registers";
    case TReqPurpose::rpSearch:
      return "search";
    case TReqPurpose::rpPing:
      return "ping";
    case TReqPurpose::rpConfigRead:
    case TReqPurpose::rpConfigWrite:
      return "configurator";
    case TReqPurpose::rpFunction:
      return "function";
  }
  return "--";
}

std::string OutcomeText(TFrameOutcome outcome) {
  switch (outcome) {
    case TFrameOutcome::foSent:
      return "sent";
    case TFrameOutcome::foRepeat:
      return "repeat";
    case TFrameOutcome::foAnswer:
      return "answer";
    case TFrameOutcome::foLate:
      return "late";
    case TFrameOutcome::foStray:
      return "stray";
    case TFrameOutcome::foWrongDevice:
      return "wrong device";
    case TFrameOutcome::foDropped:
      return "dropped";
    case TFrameOutcome::foTimeOut:
      return "time-out";
  }
  return {};
}

std::string OutcomeMark(TFrameOutcome outcome) {
  switch (outcome) {
    case TFrameOutcome::foSent:
    case TFrameOutcome::foAnswer:
    case TFrameOutcome::foDropped:
      return {};
    default:
      return "[" + OutcomeText(outcome) + "]";
  }
}

std::string ResponseTimeText(std::int64_t us) {
  char text[32];
  // The remainder is padded to three digits, so 2005 microseconds read 2.005 ms and not 2.5 ms.
  std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(us / 1000),
                static_cast<long long>(us % 1000));
  return text;
}

std::string LocalTimeText(std::int64_t wallUs) {
  const TWallTime local = LocalWallTime(wallUs);
  char date[32];
  // The text is 19 characters long for a four-digit year. The returned length is used below
  // because strftime leaves the buffer unspecified when it returns 0, and the date is then simply
  // empty.
  const std::size_t n = std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &local.Fields);
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%06lld", static_cast<long long>(local.Micros));
  return std::string(date, n) + fraction;
}

std::string TrafficLine(const TFrameView& frame, const TLinkInfo& link, const TTimeOrigin& origin) {
  std::string line = LocalTimeText(origin.WallAt(frame.TimeUs));
  line += kSeparator + DirectionText(frame);
  line += kSeparator + LinkText(link);
  line += kSeparator + (frame.Key.Device ? HexByte(*frame.Key.Device) : std::string("--"));
  line += kSeparator + PurposeText(frame.Purpose);
  // On serial links this field is left out altogether, so their lines have one field fewer than
  // TCP lines; the "--" stands only for a TCP frame whose key has no transaction id.
  if (link.Kind == TLinkKind::lkTcp)
    line += kSeparator + (frame.Key.TransId ? "#" + IntToHex(*frame.Key.TransId, 4) : "--");
  line += kSeparator;
  // One blank, not the separator, follows the mark, which makes it part of the summary's field.
  if (const std::string mark = OutcomeMark(frame.Outcome); !mark.empty()) line += mark + " ";
  line += FrameSummary(frame, link);
  if (frame.ResponseUs) line += kSeparator + ResponseTimeText(*frame.ResponseUs);
  line += kSeparator;
  // The bar is written even when there are no bytes, so it closes the text fields of every line.
  line += "|";
  if (!frame.Bytes.empty()) line += " " + BytesText(frame.Bytes);
  return line;
}

std::string TrafficText(const TTrafficRing& ring, const TTrafficFilter& filter) {
  std::string text;
  for (std::size_t i = 0; i < ring.Size(); ++i) {
    // The view's bytes lie in the ring, which must not change until the line is built.
    const TFrameView frame = ring.At(i);
    const TLinkInfo& link = ring.Link(frame.Link);
    if (!filter.Matches(frame, link)) continue;
    text += TrafficLine(frame, link, ring.Origin());
    text += "\r\n";
  }
  return text;
}

}  // namespace vorbel
