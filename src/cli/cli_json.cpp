/*
 * Turns recorded traffic and register values into JSON objects, one per line of output. PrintJson
 * takes the session's ring, JsonExchanges picks the frames that end an exchange, and JsonExchange
 * formats each. A number taken from NextSeq before a command and passed on as fromSeq limits the
 * result to frames recorded after it. AnswersOfEntries finds the frame behind each register entry,
 * in the form JsonValue accepts.
 */
#include "cli/cli_json.h"

#include <cstdio>
#include <ctime>

#include "cli/cli_session.h"
#include "engine/unit_utils.h"
#include "engine/wall_time.h"
#include "traffic/frame_summary.h"
#include "traffic/line_frame.h"
#include "traffic/pdu_meaning.h"
#include "traffic/traffic_text.h"

namespace vorbel::cli {

namespace {

// A request and its answer give one line, not two: an outgoing frame counts only when it timed
// out.
bool EndsAnExchange(const TFrameView& frame) {
  return frame.Direction == TFrameDirection::fdIn || frame.Outcome == TFrameOutcome::foTimeOut;
}

// The value must already be JSON, so that numbers and null can stay unquoted; only the name is
// quoted here.
std::string Field(std::string_view name, const std::string& jsonValue) {
  return JsonText(name) + ":" + jsonValue;
}

// The fields every object has of its frame: the time, the response time, the outcome.
std::string FrameFields(const TFrameView& frame, const TTimeOrigin& origin) {
  std::string fields = Field("time", JsonText(JsonTime(origin.WallAt(frame.TimeUs))));
  if (frame.ResponseUs) fields += "," + Field("response_us", std::to_string(*frame.ResponseUs));
  return fields + "," + Field("outcome", JsonText(OutcomeText(frame.Outcome)));
}

}  // namespace

std::string JsonText(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

std::string JsonTime(std::int64_t wallUs) {
  const TWallTime utc = UtcWallTime(wallUs);
  char text[48];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc.Fields);
  // The zero padding keeps the fraction's value: 1500 microseconds give ".001500Z".
  std::snprintf(text + n, sizeof text - n, ".%06lldZ", static_cast<long long>(utc.Micros));
  return text;
}

std::uint64_t NextSeq(const TTrafficRing& ring) {
  // With a last frame numbered 41 the result is 42; an empty ring has no last frame to ask.
  return ring.Size() == 0 ? ring.FellOut() : ring.At(ring.Size() - 1).Seq + 1;
}

std::string JsonValue(const std::string& address, const std::string& value,
                      const TFrameView* answer, const TTimeOrigin& origin) {
  std::string json =
      "{" + Field("address", JsonText(address)) + "," + Field("value", JsonText(value));
  // Without an answer the object holds just the address and the value.
  if (answer != nullptr) json += "," + FrameFields(*answer, origin);
  return json + "}";
}

std::string JsonExchange(const TFrameView& frame, const TLinkInfo& link,
                         const TTimeOrigin& origin) {
  std::string json = "{";
  json += Field("device", frame.Key.Device ? JsonText(HexByte(*frame.Key.Device)) : "null");
  json += "," + FrameFields(frame, origin);
  json += "," + Field("summary", JsonText(FrameSummary(frame, link)));
  json += "," + Field("bytes", JsonText(BytesText(frame.Bytes)));
  return json + "}";
}

std::vector<std::string> JsonExchanges(const TTrafficRing& ring, std::uint64_t fromSeq,
                                       TReqPurpose purpose) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < ring.Size(); ++i) {
    const TFrameView frame = ring.At(i);
    if (frame.Seq < fromSeq || !EndsAnExchange(frame)) continue;
    // A frame that matched no request belongs to no purpose, and shows as the command's.
    if (frame.Purpose && *frame.Purpose != purpose) continue;
    lines.push_back(JsonExchange(frame, ring.Link(frame.Link), ring.Origin()));
  }
  return lines;
}

std::map<std::uint16_t, TFrameView> AnswersOfEntries(const TTrafficRing& ring,
                                                     std::uint64_t fromSeq,
                                                     const TRegArray& entries) {
  // Pairing goes by order alone: answers with 6 and 4 data bytes take the first three entries and
  // the next two. The entries must therefore stand in the order they were read.
  std::map<std::uint16_t, TFrameView> answers;
  std::size_t entry = 0;
  for (std::size_t i = 0; i < ring.Size() && entry < entries.size(); ++i) {
    const TFrameView frame = ring.At(i);
    // A frame without a purpose is skipped here, unlike in JsonExchanges, because an empty
    // optional differs from rpRegisters.
    if (frame.Seq < fromSeq || frame.Outcome != TFrameOutcome::foAnswer ||
        frame.Purpose != TReqPurpose::rpRegisters || frame.Key.Exception)
      continue;
    const TLinkInfo& link = ring.Link(frame.Link);
    const TBytes body =
        FrameBody(TFrameShape{link.Kind, link.NoCheckSum, frame.Direction}, frame.Bytes);
    // The PDU starts at the second byte, so a shorter body has nothing to decode.
    if (body.size() < 2) continue;
    const TPduMeaning m = DecodePdu(std::span(body).subspan(1), frame.Direction);
    if (m.Kind != TPduKind::pkReadAnswer) continue;
    // Two data bytes make one register. For a repeated address emplace keeps the earlier frame,
    // yet the entry is still used up.
    for (std::size_t n = m.Data.size() / 2; n > 0 && entry < entries.size(); --n)
      answers.emplace(entries[entry++].Addr, frame);
  }
  return answers;
}

void PrintJson(TCliSession& session, std::uint64_t fromSeq, TReqPurpose purpose) {
  for (const std::string& line : JsonExchanges(session.Form().Traffic().Ring(), fromSeq, purpose))
    session.Output().Result(line);
}

}  // namespace vorbel::cli
