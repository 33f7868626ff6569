// When the next poll is due, so that the poll tick is armed for it rather than run every
// millisecond: the window otherwise wakes a thousand times a second for a tab polled every 5 s.
#include <algorithm>

#include "registers/unit_RegsClass.h"

namespace vorbel {

std::optional<std::int64_t> TQRegsClass::MsUntilPoll() const {
  const auto now = static_cast<std::int64_t>(FClock.NowMs());
  std::optional<std::int64_t> soonest;
  for (const auto& tab : FTabs) {
    if (tab->Period <= 0 || tab->Count == 0) continue;
    // The first millisecond of the slot after LastSlot; a period changed since the last poll
    // keeps the slot of the old one, as Poll does.
    const std::int64_t due = (tab->LastSlot + 1) * std::int64_t{tab->Period};
    const std::int64_t wait = std::max<std::int64_t>(due - now, 0);
    soonest = soonest ? std::min(*soonest, wait) : wait;
  }
  return soonest;
}

}  // namespace vorbel
