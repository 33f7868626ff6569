/*
 * Turns each received chunk into a receipt by growing the caller's buffer and cutting from it. A
 * silence is settled first, on the old bytes alone; then the chunk is appended and searched in the
 * line's framing, and last the buffer is trimmed. No state is kept here: what is unfinished stays
 * in the buffer for the next call.
 */
#include "links/serial_receive.h"

#include "links/ascii_answer.h"
#include "links/rtu_answer.h"
#include "links/silent_answer.h"

namespace vorbel {

namespace {

void ReceiveAscii(TBytes& buffer, bool noCheck, TSerialReceipt& receipt) {
  const std::optional<TAsciiPacket> packet = FindAsciiPacket(buffer, noCheck);
  if (!packet) return;
  // End 0 marks a packet begun but not ended: its ":" moves to the front and waits for the rest.
  if (packet->End == 0) {
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(packet->Start));
    return;
  }
  if (packet->Valid)
    receipt.Frame = packet->Bytes;
  else
    receipt.InvalidPacket = packet->Bytes;
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(packet->End));
}

void ReceiveRtu(TBytes& buffer, std::size_t tested, std::span<const std::uint8_t> request,
                TSerialReceipt& receipt) {
  const std::optional<TRtuAnswerSpan> span = FindRtuAnswer(buffer, tested, request);
  if (!span) return;
  const auto start = buffer.begin() + static_cast<std::ptrdiff_t>(span->Start);
  // Length counts the CRC, so a span of 8 bytes is delivered as 6; the copy must come before the
  // clear, which invalidates start.
  receipt.Frame = TBytes(start, start + static_cast<std::ptrdiff_t>(span->Length - 2));
  buffer.clear();
}

}  // namespace

TSerialReceipt ReceiveChunk(TBytes& buffer, std::span<const std::uint8_t> chunk,
                            const TChunkContext& context) {
  TSerialReceipt receipt;
  if (!context.Ascii && context.SilenceBefore) {
    receipt.SilenceMark = true;
    if (context.NoCheck) {
      receipt.Frame = SilentRtuAnswer(buffer);
      buffer.clear();
    }
  }
  // Read before the append: the size after it could make the search skip the answer this chunk
  // completes.
  const std::size_t tested = buffer.size();
  buffer.insert(buffer.end(), chunk.begin(), chunk.end());
  if (context.Ascii)
    ReceiveAscii(buffer, context.NoCheck, receipt);
  else if (!context.NoCheck)
    ReceiveRtu(buffer, tested, context.Request, receipt);

  const std::size_t longest = LongestSerialFrame(context.Ascii);
  // 300 RTU bytes on an idle line lose their oldest 44.
  if ((!context.Awaiting || receipt.Frame) && buffer.size() > longest)
    buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(longest));
  return receipt;
}

}  // namespace vorbel
