// A numbered message text (the translation's, or the built-in one) for a Qt control.
#pragma once

#include <QString>

#include "engine/unit_messages.h"

namespace vorbel {

inline QString Message(int number) {
  return QString::fromStdString(MessageText(number));
}

}  // namespace vorbel
