// When the window's send and poll steps next have work (TMainForm::SendStepDueInMs and
// PollStepDueInMs).
#include <algorithm>

#include "app/main.h"

namespace vorbel {

std::optional<std::int64_t> TMainForm::SendStepDueInMs() const {
  if (!FOnline) return std::nullopt;
  if (FSerialLine) {
    // While the I/O thread sends or awaits an answer the step does nothing; the thread reports
    // each return to ready (ReadyForFrame), which runs the step.
    if (!FComThread || FComThread->State() != TTransferState::tsReady) return std::nullopt;
    return FQue->MsUntilSendTick();
  }
  const std::optional<std::int64_t> queue = FQue->MsUntilSendTick();
  // An incomplete frame is timed by the steps themselves, which measure its wait from the first
  // step that found it (TTcpLink::CheckIncompleteFrame): they keep their millisecond.
  if (FTcpLink.HasIncompleteFrame()) return std::min<std::int64_t>(queue.value_or(1), 1);
  return queue;
}

std::optional<std::int64_t> TMainForm::PollStepDueInMs() const {
  if (!PollStepWanted()) return std::nullopt;
  return FRegisters->MsUntilPoll();
}

}  // namespace vorbel
