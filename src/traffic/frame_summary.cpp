/*
 * Words a decoded PDU as one short line of text. FrameSummary takes a recorded frame out of its
 * framing, skips the device address and has DecodePdu read the rest, while ErrorLineHint gets its
 * PDU from the hexadecimal text of a log line. Both end in PduSummary, which chooses the wording
 * by the meaning's kind and reads the fields the decoder fills for that kind. Nothing is kept
 * between calls.
 */
#include "traffic/frame_summary.h"

#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "traffic/exception_text.h"
#include "traffic/line_frame.h"

namespace vorbel {

namespace {

std::string Code(std::uint8_t function) {
  return HexByte(function) + "h";
}

std::string Word(std::uint16_t value) {
  return IntToHex(value, 4);
}

// "0064h×10": the first address and the count.
std::string Range(std::uint16_t address, std::uint16_t count) {
  return Word(address) + "h×" + std::to_string(count);
}

// "0005=002Ah": an address and the value written there.
std::string Assignment(std::uint16_t address, std::uint16_t value) {
  return Word(address) + "=" + Word(value) + "h";
}

std::string Bytes(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// "answer 03h 20 bytes", and how many came when the frame ends before its byte count.
std::string CountedAnswer(const TPduMeaning& m) {
  std::string text = "answer " + Code(m.Function) + " " + Bytes(m.ByteCount);
  // Only a shortfall is told: a count byte of 14h with 6 data bytes gives "answer 03h 20 bytes,
  // only 6 present", while bytes beyond the count go unmentioned.
  if (m.Data.size() < m.ByteCount) text += ", only " + std::to_string(m.Data.size()) + " present";
  return text;
}

std::string IdentificationLevel(std::uint8_t readCode) {
  switch (readCode) {
    case 0x01:
      return "basic";
    case 0x02:
      return "regular";
    case 0x03:
      return "extended";
    case 0x04:
      return "specific";
    default:
      return "level " + HexByte(readCode);
  }
}

std::string Masks(const TPduMeaning& m) {
  return Word(m.Address) + " and " + Word(m.AndMask) + "h or " + Word(m.OrMask) + "h";
}

}  // namespace

std::string PduSummary(const TPduMeaning& m) {
  switch (m.Kind) {
    case TPduKind::pkEmpty:
      return "empty";
    case TPduKind::pkPing:
      return "ping " + Code(m.Function);
    case TPduKind::pkPingAnswer:
      return "answer " + Code(m.Function);
    case TPduKind::pkRead:
      return "read " + Code(m.Function) + " " + Range(m.Address, m.Count);
    // The decoder fills the same fields for these three, the byte count and the data, so they
    // share one wording.
    case TPduKind::pkReadAnswer:
    case TPduKind::pkServerIdAnswer:
    case TPduKind::pkReadWriteAnswer:
      return CountedAnswer(m);
    case TPduKind::pkWriteSingle:
      return "write " + Code(m.Function) + " " + Assignment(m.Address, m.Value);
    case TPduKind::pkEchoSingle:
      return "echo " + Assignment(m.Address, m.Value);
    case TPduKind::pkWriteMultiple:
      return "write " + Code(m.Function) + " " + Range(m.Address, m.Count);
    case TPduKind::pkEchoMultiple:
      return "echo " + Range(m.Address, m.Count);
    case TPduKind::pkDiagnostics:
      return "diagnostics " + Code(m.Function) + " " + Word(m.SubFunction) + "h";
    case TPduKind::pkDiagnosticsAnswer:
      return "answer " + Code(m.Function) + " " + Word(m.SubFunction) + "h";
    case TPduKind::pkServerId:
      return "server id " + Code(m.Function);
    case TPduKind::pkMaskWrite:
      return "mask write " + Code(m.Function) + " " + Masks(m);
    case TPduKind::pkMaskEcho:
      return "echo " + Masks(m);
    case TPduKind::pkReadWrite:
      return "read " + Code(m.Function) + " " + Range(m.Address, m.Count) + " write " +
             Range(m.WriteAddress, m.WriteCount);
    case TPduKind::pkIdentification:
      return "identification " + Code(m.Function) + "/" + Code(m.Mei) + " " +
             IdentificationLevel(m.ReadCode) + " from " + Code(m.ObjectId);
    case TPduKind::pkIdentificationAnswer: {
      std::string text = "answer " + Code(m.Function) + "/" + Code(m.Mei) + " " +
                         std::to_string(m.Objects) + (m.Objects == 1 ? " object" : " objects");
      // In an answer ObjectId is the object to go on from, so it is shown only when more follows:
      // "answer 2Bh/0Eh 3 objects, more from 05h".
      if (m.MoreFollows != 0) text += ", more from " + Code(m.ObjectId);
      return text;
    }
    case TPduKind::pkException:
      return "exception " + ExceptionDescription(m.Exception);
    case TPduKind::pkIncomplete:
      return "function " + Code(m.Function) + ", incomplete";
    case TPduKind::pkOther:
      // Function 2Bh is told apart by its MEI type, which the decoder stores before it settles on
      // pkOther.
      return m.Function == 0x2B ? "function " + Code(m.Function) + "/" + Code(m.Mei)
                                : "function " + Code(m.Function);
  }
  // Reached only by a kind that no case names. The switch has no default, so a compiler that warns
  // of unhandled enumerators can point here when a kind is added.
  return {};
}

std::string FrameSummary(const TFrameView& frame, const TLinkInfo& link) {
  // Dropped bytes are counted, not decoded, so this must come before the framing is taken off.
  if (frame.Outcome == TFrameOutcome::foDropped) return "dropped " + Bytes(frame.Bytes.size());
  const TBytes body =
      FrameBody(TFrameShape{link.Kind, link.NoCheckSum, frame.Direction}, frame.Bytes);
  // The body's first byte is the device address. The test for an empty body is needed because
  // subspan(1) of an empty span is undefined; a body of the address alone gives an empty PDU. The
  // span points into body, which must outlive it.
  const std::span<const std::uint8_t> pdu =
      body.empty() ? std::span<const std::uint8_t>{} : std::span(body).subspan(1);
  return PduSummary(DecodePdu(pdu, frame.Direction));
}

std::string ErrorLineHint(std::string_view line) {
  const std::size_t stamp = line.find("] ");
  if (stamp == std::string_view::npos) return {};
  const std::string_view rest = line.substr(stamp + 2);
  // Only hexadecimal pairs and blanks: the lines of refused answers and time-outs say more.
  if (rest.find_first_not_of("0123456789ABCDEFabcdef ") != std::string_view::npos) return {};
  const TBytes pdu = HexToBytes(KeepHexDigits(std::string(rest)));
  // An exception reply needs its function code, with the flag 80h, and the exception code: "83 02"
  // goes on to be decoded as an answer, "03 02" and a lone "83" give no hint.
  if (pdu.size() < 2 || pdu[0] < 0x80) return {};
  return PduSummary(DecodePdu(pdu, TFrameDirection::fdIn));
}

}  // namespace vorbel
