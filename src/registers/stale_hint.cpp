/*
 * Words the outcome of a poll's reads for the operator; a stale outcome is told apart further by
 * whether any read was cleared, which means the link was lost.
 */
#include "registers/stale_hint.h"

#include "engine/unit_messages.h"
#include "engine/unit_numbers.h"

namespace vorbel {

std::string StaleHint(const TPollReads& reads) {
  const TPollOutcome outcome = reads.Outcome();
  switch (outcome.Result) {
    case TPollResult::prOk:
      return {};
    case TPollResult::prException:
      return MessageText(msg::StaleException) + " " + IntToHex(outcome.ExceptionCode, 2);
    case TPollResult::prTimeOut:
      return MessageText(msg::StaleTimeOut);
    case TPollResult::prStale:
      break;
  }
  return MessageText(reads.AnyCleared() ? msg::StaleLinkLost : msg::StaleNoValues);
}

}  // namespace vorbel
