/*
 * Sends a list of exchanges through the queue one at a time and collects an outcome for each.
 * Start puts the batch in as the queue's observer, SendNext queues an exchange, and RequestEnded
 * records how it ended and calls SendNext again until OnDone. The number of outcomes is also the
 * index of the next exchange, so each exchange must add exactly one.
 */
#include "project/que_batch.h"

namespace vorbel {

TExchange ReadExchange(std::uint8_t function, std::uint16_t start, std::uint16_t count) {
  return {{function, static_cast<std::uint8_t>(start >> 8), static_cast<std::uint8_t>(start),
           static_cast<std::uint8_t>(count >> 8), static_cast<std::uint8_t>(count)},
          start};
}

TQueBatch::~TQueBatch() {
  Detach();
}

void TQueBatch::Detach() {
  if (!FAttached) return;
  // An observer put in later stays; it may still pass calls on to this batch, which FAttached then
  // makes it ignore.
  if (FQue.Observer == this) FQue.Observer = FPrevious;
  FAttached = false;
}

void TQueBatch::Start(std::vector<TExchange> exchanges, TBytes deviceAddr) {
  Detach();
  FExchanges = std::move(exchanges);
  FOutcomes.clear();
  FDeviceAddr = std::move(deviceAddr);
  FPrevious = FQue.Observer;
  FQue.Observer = this;
  FAttached = true;
  SendNext();
}

void TQueBatch::SendNext() {
  while (!Done()) {
    const TExchange& exchange = FExchanges[FOutcomes.size()];
    const std::size_t before = FQue.QueuedCount();
    FQueuedAt = FClock.NowMs();
    FQue.Enqueue(exchange.Pdu, FDeviceAddr, exchange.Value, TReqPurpose::rpConfigWrite);
    if (FQue.QueuedCount() > before) {
      FKey = FQue.Requests().back().Key;
      return;
    }
    // The same request still waits in the queue for someone else: this one ends unsent.
    FOutcomes.push_back({});
  }
  Detach();
  if (OnDone) OnDone();
}

void TQueBatch::RequestEnded(const TPack& request, TRequestEnd end) {
  // Copied first, because SendNext may reach OnDone, and a Start from there replaces FPrevious.
  IRequestObserver* const previous = FPrevious;
  if (FAttached && !Done() && request.Key == FKey) {
    TExchangeOutcome outcome;
    outcome.End = end;
    outcome.ElapsedMs = FClock.NowMs() - FQueuedAt;
    if (end == TRequestEnd::reAnswered || end == TRequestEnd::reException ||
        end == TRequestEnd::reEchoDiffers || end == TRequestEnd::reShortAnswer)
      outcome.Answer = FQue.LastAnswer();
    if (end == TRequestEnd::reAnswered && !request.Pdu.empty() && request.Pdu[0] >= 1 &&
        request.Pdu[0] <= 4)
      outcome.Values = FQue.ReadResult();
    FOutcomes.push_back(std::move(outcome));
    SendNext();
  }
  if (previous != nullptr) previous->RequestEnded(request, end);
}

}  // namespace vorbel
