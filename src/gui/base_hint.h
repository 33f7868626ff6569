// A number field's base, shown as a small grey letter at the right end of the field: "h" for
// hexadecimal, "b" for binary, nothing for decimal, so that "10" is never read in the wrong base.
#pragma once

#include <QLineEdit>

#include "engine/unit_types.h"

namespace vorbel {

// Creates the field's hint (a child label named "BaseHint") on first use.
void ShowBaseHint(QLineEdit& field, TNumBase base);

}  // namespace vorbel
