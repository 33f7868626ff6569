/*
 * Turns the queue's callbacks into events for the monitor, each frame shown as it stood on the
 * line. FrameSent notes a send time under the request's key; FrameReceived takes it out to get the
 * response time, and RequestGivenUp discards it. RequestGivenUp also leaves the id and the flag by
 * which AnswersGivenUp later tells a late frame from a stray one. LinkOpened has to come before
 * the frames of a link, because the id and kind it stores go into their events and choose how they
 * are rebuilt.
 */
#include "traffic/que_frame_recorder.h"

#include <algorithm>

#include "engine/unit_utils.h"

namespace vorbel {

TLinkInfo TrafficLinkOf(const TFraming& framing, std::string name) {
  TLinkInfo info;
  info.Kind = !framing.Serial ? TLinkKind::lkTcp
              : framing.Ascii ? TLinkKind::lkAscii
                              : TLinkKind::lkRtu;
  // Tied to Serial, so a NoCRC set in a TCP framing does not reach the link.
  info.NoCheckSum = framing.Serial && framing.NoCRC;
  info.Name = std::move(name);
  return info;
}

TQueFrameRecorder::TQueFrameRecorder(TTrafficMonitor& monitor, TClockUs clock)
    : FMonitor(monitor), FClock(std::move(clock)) {}

void TQueFrameRecorder::LinkOpened(TLinkInfo info) {
  // Kind and NoCheckSum are read before info is moved into the monitor.
  FKind = info.Kind;
  FNoCheckSum = info.NoCheckSum;
  FLink = FMonitor.OpenLink(std::move(info));
  FSentAt.clear();
  // The old ids stay in the array; the count of zero keeps AnswersGivenUp from looking at them.
  FGivenUpCount = 0;
  FGivenUpLast = false;
}

void TQueFrameRecorder::Report(TFrameDirection direction, TFrameOutcome outcome,
                               const TPack* request, std::span<const std::uint8_t> bytes,
                               std::int64_t now, std::optional<std::int64_t> responseUs) {
  TFrameEvent event;
  event.TimeUs = now;
  event.Direction = direction;
  event.Outcome = outcome;
  event.Link = FLink;
  if (request != nullptr) event.Purpose = request->Purpose;
  // Only a view: the bytes have to outlive the call to the monitor, not more.
  event.Bytes = bytes;
  event.ResponseUs = responseUs;
  FMonitor.Report(event);
}

void TQueFrameRecorder::FrameSent(const TPack& request, std::span<const std::uint8_t> frame,
                                  bool repeat) {
  const std::int64_t now = FClock();
  // Answers to requests whose entry is lost here are still reported, but without a response time.
  if (FSentAt.size() >= kSentKept) FSentAt.clear();
  // A repeat overwrites the first time: sent at 1000, repeated at 501000 and answered at 503000
  // gives 2000 µs.
  FSentAt[request.Key] = now;
  FGivenUpLast = false;
  Report(TFrameDirection::fdOut, repeat ? TFrameOutcome::foRepeat : TFrameOutcome::foSent, &request,
         frame, now);
}

// The result views either the caller's frame or FLine, which the next call overwrites, so it has
// to be used before then.
std::span<const std::uint8_t> TQueFrameRecorder::OnTheLine(std::span<const std::uint8_t> frame) {
  if (FKind == TLinkKind::lkTcp) return frame;
  if (FKind == TLinkKind::lkRtu && FNoCheckSum) return frame;
  FLine.clear();
  if (FKind == TLinkKind::lkRtu) {
    FLine.assign(frame.begin(), frame.end());
    const std::uint16_t crc = Crc16(frame);
    // RTU sends the low byte of the CRC first: 1234h goes out as 34h, 12h.
    FLine.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
    FLine.push_back(static_cast<std::uint8_t>(crc >> 8));
    return FLine;
  }
  const std::string text = ":" + HexDump(frame, THexStyle::Packed) + "\r\n";
  FLine.assign(text.begin(), text.end());
  return FLine;
}

bool TQueFrameRecorder::AnswersGivenUp(std::span<const std::uint8_t> frame) const {
  if (FKind != TLinkKind::lkTcp) return FGivenUpLast;
  // Too short to hold the transaction id, which a TCP frame carries in its first two bytes, high
  // byte first.
  if (frame.size() < 2) return false;
  const auto id = static_cast<std::uint16_t>((frame[0] << 8) | frame[1]);
  // Slots not yet written hold zero and would match id 0, so only the filled ones are searched: 3
  // after three time-outs, 64 after seventy.
  const std::size_t kept = std::min(FGivenUpCount, kGivenUpKept);
  return std::find(FGivenUpIds.begin(), FGivenUpIds.begin() + static_cast<std::ptrdiff_t>(kept),
                   id) != FGivenUpIds.begin() + static_cast<std::ptrdiff_t>(kept);
}

// For ffAnswer the request must not be null, as its key is read; for ffUnmatched it is ignored.
void TQueFrameRecorder::FrameReceived(std::span<const std::uint8_t> frame, const TPack* request,
                                      TFrameFate fate) {
  const std::int64_t now = FClock();
  const std::span<const std::uint8_t> line = OnTheLine(frame);
  switch (fate) {
    case TFrameFate::ffAnswer: {
      std::optional<std::int64_t> responseUs;
      if (const auto sent = FSentAt.find(request->Key); sent != FSentAt.end()) {
        responseUs = now - sent->second;
        FSentAt.erase(sent);
      }
      Report(TFrameDirection::fdIn, TFrameOutcome::foAnswer, request, line, now, responseUs);
      return;
    }
    case TFrameFate::ffRefused:
      Report(TFrameDirection::fdIn, TFrameOutcome::foStray, request, line, now);
      return;
    case TFrameFate::ffWrongDevice:
      Report(TFrameDirection::fdIn, TFrameOutcome::foWrongDevice, request, line, now);
      return;
    case TFrameFate::ffUnmatched:
      Report(TFrameDirection::fdIn,
             AnswersGivenUp(frame) ? TFrameOutcome::foLate : TFrameOutcome::foStray, nullptr, line,
             now);
      return;
  }
}

// Bypasses OnTheLine, which would add a CRC or write characters anew for bytes that are already in
// line form.
void TQueFrameRecorder::BytesDropped(std::span<const std::uint8_t> bytes) {
  Report(TFrameDirection::fdIn, TFrameOutcome::foDropped, nullptr, bytes, FClock());
}

void TQueFrameRecorder::RequestGivenUp(const TPack& request) {
  const std::int64_t now = FClock();
  FSentAt.erase(request.Key);
  // The running count picks the slot, so the 65th id replaces the first.
  FGivenUpIds[FGivenUpCount++ % kGivenUpKept] = request.TransId;
  FGivenUpLast = true;
  // The bytes of its latest transmission, framed again: the framing writes the same id.
  TPack copy = request;
  // The reverse of TrafficLinkOf: the link's kind and flag become a framing again.
  const TFraming framing{.Serial = FKind != TLinkKind::lkTcp,
                         .Ascii = FKind == TLinkKind::lkAscii,
                         .NoCRC = FNoCheckSum,
                         .InFlight = 0};
  const TBytes frame = BuildFrame(copy, framing);
  Report(TFrameDirection::fdOut, TFrameOutcome::foTimeOut, &request, frame, now);
}

}  // namespace vorbel
