// Why a register tab's values are stale once its poll's reads have ended, as its tab tells the
// operator.
#pragma once

#include <string>

#include "registers/poll_outcome.h"

namespace vorbel {

// "" after a poll answered in full; otherwise the reason in the operator's language: the
// exception (with its code) before the time-out before the link lost before an answer without
// values, the worst news first as in the poll's outcome.
std::string StaleHint(const TPollReads& reads);

}  // namespace vorbel
