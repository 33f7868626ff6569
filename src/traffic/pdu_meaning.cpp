/*
 * Reads a PDU into a TPduMeaning. DecodePdu takes the first byte as the function code and chooses
 * the decoder by direction, since the same code has other fields in a request than in an answer.
 * Both decoders ask TPduReader whether enough bytes are there before they read a field, so a PDU
 * cut short becomes pkIncomplete instead of being read past its end. A function code without a
 * case becomes pkOther.
 */
#include "traffic/pdu_meaning.h"

namespace vorbel {

namespace {

constexpr std::uint8_t kExceptionFlag = 0x80;
constexpr std::uint8_t kDeviceIdentification = 0x0E;  // the MEI type of 2Bh that is read here

// The bytes of the PDU, read field by field from the function code on.
class TPduReader {
 public:
  explicit TPduReader(std::span<const std::uint8_t> pdu) : FPdu(pdu) {}
  // Whether the PDU holds at least this many bytes after the function code.
  bool Has(std::size_t bytes) const { return FPdu.size() >= 1 + bytes; }
  // Positions count from the byte after the function code and are not checked: Byte(at) needs
  // Has(at + 1) first, Word(at) needs Has(at + 2). In 03 00 64 00 0A, Word(0) is 0064h and Word(2)
  // is 000Ah.
  std::uint8_t Byte(std::size_t at) const { return FPdu[1 + at]; }
  std::uint16_t Word(std::size_t at) const {
    return static_cast<std::uint16_t>((FPdu[1 + at] << 8) | FPdu[2 + at]);
  }
  std::span<const std::uint8_t> From(std::size_t at) const {
    // With exactly that many bytes present the subspan is empty but valid; with fewer it would be
    // undefined, hence the test.
    return Has(at) ? FPdu.subspan(1 + at) : std::span<const std::uint8_t>{};
  }

 private:
  std::span<const std::uint8_t> FPdu;
};

TPduMeaning Meaning(TPduKind kind, std::uint8_t function) {
  TPduMeaning m;
  m.Kind = kind;
  m.Function = function;
  return m;
}

// The function code is kept so that the summary can still name what was cut short.
TPduMeaning Incomplete(std::uint8_t function) {
  return Meaning(TPduKind::pkIncomplete, function);
}

// The PDU of a request: its function code's fields, all of which must be there.
TPduMeaning DecodeRequest(std::uint8_t fc, const TPduReader& pdu) {
  TPduMeaning m = Meaning(TPduKind::pkOther, fc);
  switch (fc) {
    case 0x00:
      m.Kind = TPduKind::pkPing;
      return m;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
      // Has sets a minimum only: bytes after the last field are ignored, here and in the other
      // cases.
      if (!pdu.Has(4)) return Incomplete(fc);
      m.Kind = TPduKind::pkRead;
      m.Address = pdu.Word(0);
      m.Count = pdu.Word(2);
      return m;
    case 0x05:
    case 0x06:
      if (!pdu.Has(4)) return Incomplete(fc);
      m.Kind = TPduKind::pkWriteSingle;
      m.Address = pdu.Word(0);
      m.Value = pdu.Word(2);
      return m;
    case 0x08:
      if (!pdu.Has(2)) return Incomplete(fc);
      m.Kind = TPduKind::pkDiagnostics;
      m.SubFunction = pdu.Word(0);
      m.Data = pdu.From(2);
      return m;
    case 0x0F:
    case 0x10:
      // Two words and the byte count. The count is stored as sent and not compared with the data
      // that follows.
      if (!pdu.Has(5)) return Incomplete(fc);
      m.Kind = TPduKind::pkWriteMultiple;
      m.Address = pdu.Word(0);
      m.Count = pdu.Word(2);
      m.ByteCount = pdu.Byte(4);
      m.Data = pdu.From(5);
      return m;
    case 0x11:
      m.Kind = TPduKind::pkServerId;
      return m;
    case 0x16:
      if (!pdu.Has(6)) return Incomplete(fc);
      m.Kind = TPduKind::pkMaskWrite;
      m.Address = pdu.Word(0);
      m.AndMask = pdu.Word(2);
      m.OrMask = pdu.Word(4);
      return m;
    case 0x17:
      // Four words, the read range and then the write range, and the byte count at position 8 make
      // the 9 bytes.
      if (!pdu.Has(9)) return Incomplete(fc);
      m.Kind = TPduKind::pkReadWrite;
      m.Address = pdu.Word(0);
      m.Count = pdu.Word(2);
      m.WriteAddress = pdu.Word(4);
      m.WriteCount = pdu.Word(6);
      m.ByteCount = pdu.Byte(8);
      m.Data = pdu.From(9);
      return m;
    case 0x2B:
      // The length is tested in two steps because the MEI type decides what follows: another type
      // needs no more bytes and leaves the switch as pkOther, with Mei set.
      if (!pdu.Has(1)) return Incomplete(fc);
      m.Mei = pdu.Byte(0);
      if (m.Mei != kDeviceIdentification) break;
      if (!pdu.Has(3)) return Incomplete(fc);
      m.Kind = TPduKind::pkIdentification;
      m.ReadCode = pdu.Byte(1);
      m.ObjectId = pdu.Byte(2);
      return m;
    default:
      break;
  }
  m.Kind = TPduKind::pkOther;
  return m;
}

// An answer with a byte count: the count, and the data bytes that are there.
TPduMeaning Counted(TPduKind kind, std::uint8_t fc, const TPduReader& pdu) {
  if (!pdu.Has(1)) return Incomplete(fc);
  TPduMeaning m = Meaning(kind, fc);
  m.ByteCount = pdu.Byte(0);
  // Everything after the count byte, be it fewer or more bytes than the count says; CountedAnswer
  // compares the two.
  m.Data = pdu.From(1);
  return m;
}

TPduMeaning DecodeAnswer(std::uint8_t fc, const TPduReader& pdu) {
  // Tested before the switch, whose cases are plain function codes. The flag is taken off for the
  // result: 83 02 gives function 03h with exception 02h, and a lone 83 is an incomplete 03h.
  if (fc >= kExceptionFlag) {
    const auto function = static_cast<std::uint8_t>(fc & ~kExceptionFlag);
    if (!pdu.Has(1)) return Incomplete(function);
    TPduMeaning m = Meaning(TPduKind::pkException, function);
    m.Exception = pdu.Byte(0);
    return m;
  }
  TPduMeaning m = Meaning(TPduKind::pkOther, fc);
  switch (fc) {
    case 0x00:
      m.Kind = TPduKind::pkPingAnswer;
      return m;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
      return Counted(TPduKind::pkReadAnswer, fc, pdu);
    case 0x05:
    case 0x06:
      // The echo repeats the request's address and value, so the layout is that of the request.
      if (!pdu.Has(4)) return Incomplete(fc);
      m.Kind = TPduKind::pkEchoSingle;
      m.Address = pdu.Word(0);
      m.Value = pdu.Word(2);
      return m;
    case 0x08:
      if (!pdu.Has(2)) return Incomplete(fc);
      m.Kind = TPduKind::pkDiagnosticsAnswer;
      m.SubFunction = pdu.Word(0);
      m.Data = pdu.From(2);
      return m;
    case 0x0F:
    case 0x10:
      // One byte less than the request needs: the echo has the address and the count but no byte
      // count.
      if (!pdu.Has(4)) return Incomplete(fc);
      m.Kind = TPduKind::pkEchoMultiple;
      m.Address = pdu.Word(0);
      m.Count = pdu.Word(2);
      return m;
    case 0x11:
      return Counted(TPduKind::pkServerIdAnswer, fc, pdu);
    case 0x16:
      if (!pdu.Has(6)) return Incomplete(fc);
      m.Kind = TPduKind::pkMaskEcho;
      m.Address = pdu.Word(0);
      m.AndMask = pdu.Word(2);
      m.OrMask = pdu.Word(4);
      return m;
    case 0x17:
      return Counted(TPduKind::pkReadWriteAnswer, fc, pdu);
    case 0x2B:
      if (!pdu.Has(1)) return Incomplete(fc);
      m.Mei = pdu.Byte(0);
      if (m.Mei != kDeviceIdentification) break;
      // MEI type, read code, conformity level, more follows, next object id, number of objects.
      if (!pdu.Has(6)) return Incomplete(fc);
      m.Kind = TPduKind::pkIdentificationAnswer;
      m.ReadCode = pdu.Byte(1);
      m.Conformity = pdu.Byte(2);
      m.MoreFollows = pdu.Byte(3);
      // Here the object to go on from, whereas in a request it is the object to start at.
      m.ObjectId = pdu.Byte(4);
      m.Objects = pdu.Byte(5);
      // The object list stays undivided and is not checked against the number of objects.
      m.Data = pdu.From(6);
      return m;
    default:
      break;
  }
  m.Kind = TPduKind::pkOther;
  return m;
}

}  // namespace

TPduMeaning DecodePdu(std::span<const std::uint8_t> pdu, TFrameDirection direction) {
  // An empty PDU has no function code, so this must return before pdu[0] is read.
  if (pdu.empty()) return TPduMeaning{};
  const TPduReader reader(pdu);
  return direction == TFrameDirection::fdOut ? DecodeRequest(pdu[0], reader)
                                             : DecodeAnswer(pdu[0], reader);
}

}  // namespace vorbel
