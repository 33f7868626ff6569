// How the requests of a vorbel-cli command ended, as the queue tells its observer: the rule of
// the command's exit code. A request delivered what it was sent for only when it was answered
// (TRequestEnd::reAnswered), or, where all a request can have is to be sent, broadcast.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/que_ports.h"
#include "engine/unit_types.h"

namespace vorbel::cli {

class TRequestTally final : public IRequestObserver {
 public:
  // From now on counts the requests of the purpose, and no others. A broadcast delivers what a
  // write is sent for (broadcastDelivers), never what a read or a ping is sent for.
  void Start(TReqPurpose purpose, bool broadcastDelivers) {
    IRequestObserver* next = Next;
    *this = TRequestTally();
    Next = next;
    FPurpose = purpose;
    FBroadcastDelivers = broadcastDelivers;
  }

  void RequestEnded(const TPack& request, TRequestEnd end) override {
    if (Next != nullptr) Next->RequestEnded(request, end);
    if (!FPurpose || request.Purpose != *FPurpose) return;
    ++FEnded;
    ++FCounts[static_cast<std::size_t>(end)];
    FLast = end;
    if (!Delivered(end) && !FFirstFailure) FFirstFailure = end;
  }

  // Told of every end too, before the tally counts it: the register tabs' CSV logs.
  IRequestObserver* Next = nullptr;

  std::int64_t Ended() const { return FEnded; }
  std::int64_t Count(TRequestEnd end) const { return FCounts[static_cast<std::size_t>(end)]; }
  // Ended without delivering, and the first of them.
  bool Failed() const { return FFirstFailure.has_value(); }
  std::optional<TRequestEnd> FirstFailure() const { return FFirstFailure; }
  std::optional<TRequestEnd> Last() const { return FLast; }
  bool Delivered(TRequestEnd end) const {
    return end == TRequestEnd::reAnswered ||
           (end == TRequestEnd::reBroadcast && FBroadcastDelivers);
  }

 private:
  static constexpr std::size_t kEnds = static_cast<std::size_t>(TRequestEnd::reCleared) + 1;

  std::optional<TReqPurpose> FPurpose;
  bool FBroadcastDelivers = false;
  std::int64_t FEnded = 0;
  std::array<std::int64_t, kEnds> FCounts{};
  std::optional<TRequestEnd> FLast;
  std::optional<TRequestEnd> FFirstFailure;
};

}  // namespace vorbel::cli
