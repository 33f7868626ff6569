// Requests sent one after another through the transaction queue, as every other request of the
// program goes, each with how it ended: the checks, the snapshots and the verified configuration
// writes are built on it, in the window and on the command line alike. The batch watches the
// queue as its observer and hands every end on to the observer it found there.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/clock.h"
#include "engine/que_ports.h"
#include "engine/unit_que.h"

namespace vorbel {

struct TExchange {
  TBytes Pdu;              // function code and data
  std::int32_t Value = 0;  // the start address of a read, which numbers the values read
};

struct TExchangeOutcome {
  TRequestEnd End = TRequestEnd::reCleared;
  TBytes Answer;                // the answer's body, device address first, when one came
  TRegArray Values;             // a read's values (16 bits of the answer's data each)
  std::uint64_t ElapsedMs = 0;  // from queuing to the end, repeats included
};

// Read requests of at most kMaxReadCount items, the way the configurator reads: function,
// start, count; the value is the start address.
TExchange ReadExchange(std::uint8_t function, std::uint16_t start, std::uint16_t count);

class TQueBatch final : public IRequestObserver {
 public:
  TQueBatch(TQue& que, const IClock& clock) : FQue(que), FClock(clock) {}
  ~TQueBatch() override;
  TQueBatch(const TQueBatch&) = delete;
  TQueBatch& operator=(const TQueBatch&) = delete;

  // Queues the first exchange for the device (a one-byte address); each end queues the next.
  // The requests go as rpConfigWrite, a purpose whose answers no page consumes.
  void Start(std::vector<TExchange> exchanges, TBytes deviceAddr);
  bool Done() const { return FOutcomes.size() == FExchanges.size(); }
  // Called once the last exchange has ended, from within the queue's handling of that end.
  std::function<void()> OnDone;
  const std::vector<TExchangeOutcome>& Outcomes() const { return FOutcomes; }

  void RequestEnded(const TPack& request, TRequestEnd end) override;

 private:
  void SendNext();
  void Detach();

  TQue& FQue;
  const IClock& FClock;
  IRequestObserver* FPrevious = nullptr;
  bool FAttached = false;
  std::vector<TExchange> FExchanges;
  std::vector<TExchangeOutcome> FOutcomes;
  TBytes FDeviceAddr;
  std::uint64_t FKey = 0;  // the queue's key of the request out
  std::uint64_t FQueuedAt = 0;
};

}  // namespace vorbel
