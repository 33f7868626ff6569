#include "gui/recording_events.h"

#include <utility>

#include "gui/control_names.h"

namespace vorbel::test {

std::vector<std::string> TRecordingEvents::Take() {
  return std::exchange(Calls, {});
}

std::string TRecordingEvents::Name(TKeyPress key) {
  return key == TKeyPress::kpEnter ? "Enter" : "CtrlD";
}

std::string TRecordingEvents::Name(TControl control) {
  for (const auto& [named, name] : kControlNames) {
    if (named == control) return name;
  }
  return "?";
}

}  // namespace vorbel::test
