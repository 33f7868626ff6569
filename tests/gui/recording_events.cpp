/*
 * Supplies the texts for recorded calls and hands the finished record to a test.
 */
#include "gui/recording_events.h"

#include <utility>

#include "gui/control_names.h"

namespace vorbel::test {

// The exchange leaves Calls empty, so a second Take straight after it returns nothing.
std::vector<std::string> TRecordingEvents::Take() {
  return std::exchange(Calls, {});
}

std::string TRecordingEvents::Name(TControlEvent event) {
  switch (event) {
    case TControlEvent::ceChange:
      return "Change";
    case TControlEvent::ceClick:
      return "Click";
    case TControlEvent::ceDropDown:
      return "DropDown";
    case TControlEvent::ceEnter:
      return "Enter";
    case TControlEvent::ceCtrlD:
      return "CtrlD";
    case TControlEvent::ceUp:
      return "Up";
    case TControlEvent::ceDown:
      return "Down";
  }
  // An event without a case above is still recorded, with "?" as its name.
  return "?";
}

// Linear search: the first table entry for the control gives its name, and a control with no entry
// becomes "?".
std::string TRecordingEvents::Name(TControl control) {
  for (const auto& [named, name] : kControlNames) {
    if (named == control) return name;
  }
  return "?";
}

}  // namespace vorbel::test
