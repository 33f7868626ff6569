/*
 * Cuts a stream's buffer from the front, one answer after another, sorting what it removes into
 * frames, bad packets and noise. The bytes before an answer go to the noise first, so that the
 * answer then begins at index 0 and is cut from there. An unfinished remainder stays in the
 * caller's buffer for the next read.
 */
#include "links/stream_answers.h"

#include "links/ascii_answer.h"
#include "links/rtu_answer.h"
#include "links/serial_receive.h"

namespace vorbel {

namespace {

void Erase(TBytes& buffer, std::size_t count) {
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
}

void DropAsNoise(TBytes& buffer, std::size_t count, TStreamAnswers& answers) {
  answers.Noise.insert(answers.Noise.end(), buffer.begin(),
                       buffer.begin() + static_cast<std::ptrdiff_t>(count));
  Erase(buffer, count);
}

void CutRtu(TBytes& buffer, std::span<const std::uint8_t> request, TStreamAnswers& answers) {
  // Nothing counts as tested, since each cut gives the buffer a new front; the loop ends because a
  // found span is never empty.
  while (const std::optional<TRtuAnswerSpan> span = FindRtuAnswer(buffer, 0, request)) {
    DropAsNoise(buffer, span->Start, answers);
    answers.Frames.emplace_back(buffer.begin(),
                                buffer.begin() + static_cast<std::ptrdiff_t>(span->Length - 2));
    Erase(buffer, span->Length);
  }
  if (buffer.size() > kLongestRtuFrame)
    DropAsNoise(buffer, buffer.size() - kLongestRtuFrame, answers);
}

void CutAscii(TBytes& buffer, bool noCheck, TStreamAnswers& answers) {
  while (const std::optional<TAsciiPacket> packet = FindAsciiPacket(buffer, noCheck)) {
    DropAsNoise(buffer, packet->Start, answers);
    // The begun packet now stands at the front; leaving the loop instead would drop it as noise.
    if (packet->End == 0) return;
    (packet->Valid ? answers.Frames : answers.InvalidPackets).push_back(packet->Bytes);
    // End was counted before the noise went: with Start 3 and End 20, 17 characters remain to be
    // erased.
    Erase(buffer, packet->End - packet->Start);
  }
  // No ":" at all: nothing that can begin a packet.
  DropAsNoise(buffer, buffer.size(), answers);
}

}  // namespace

TStreamAnswers CutStreamAnswers(TBytes& buffer, bool ascii, bool noCheck,
                                std::span<const std::uint8_t> request) {
  TStreamAnswers answers;
  if (ascii)
    CutAscii(buffer, noCheck, answers);
  else if (!noCheck)
    CutRtu(buffer, request, answers);
  return answers;
}

}  // namespace vorbel
