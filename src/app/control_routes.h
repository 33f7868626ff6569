// The one table from the window's control events to the handlers of the window's design. Every
// front end passes each event of every control, by control and kind, to TMainForm::ControlEvent,
// and the table decides where it goes; an event without a row has no handler. A new control
// with a handler is one row here.
//
// Not in the table: the events that carry more than their control are methods of TMainForm
// (StatusBarMouseUp with the pointer, DigSysMenuPopup and Bin1Click with the field the menu was
// opened on, N1Click with the log); the events of the register tabs' own widgets (the grids,
// the log check boxes and file buttons, the switching of PageControl2) name their tab and come
// through the register tabs view; the window itself clears the mark of the "Ошибки" tab when
// that page is shown, and opens the addresses of the link labels.
#pragma once

#include "view/control_state_view.h"
#include "view/main_view.h"

namespace vorbel {

class TMainForm;

enum class TControlEvent {
  ceChange,    // its text, selection or check mark changed, by the operator or by the program
  ceClick,     // the operator pressed the button or chose the menu item
  ceDropDown,  // its list is about to open
  ceEnter,     // Enter in the field
  ceCtrlD,     // D in the field with Ctrl held, whatever else is held
  ceUp,        // the Up arrow in the field, no modifier held
  ceDown,      // the Down arrow in the field, no modifier held
};

// Makes every change of a control of a window without a toolkit reach form.ControlEvent, as the
// widgets' change signals do in the Qt window. Clicks and keys have no signal there: the caller
// passes them on as the operator makes them.
void ForwardControlChanges(TControlStateView& view, TMainForm& form);

}  // namespace vorbel
