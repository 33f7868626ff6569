// The main window's widget events as the program's logic receives them: every control's event
// by control and kind, which the logic's routing table (app/control_routes.h) passes to its
// handler, and the few events that carry more than their control. The window calls them; it
// holds no rule of its own.
#pragma once

#include "app/control_routes.h"
#include "engine/unit_types.h"
#include "view/main_view.h"

namespace vorbel {

class IMainWindowEvents {
 public:
  virtual ~IMainWindowEvents() = default;

  // The window: each showing (the logic keeps the first-show flag), the close request (closing is
  // always allowed), every change of the window's size.
  virtual void FormShow() = 0;
  virtual void FormClose() = 0;
  virtual void FormResize() = 0;

  // Any control's event: a change of an entry field, list, check box or page control, by the
  // operator or by a setter; a click on a button or menu item, by the operator only; the
  // dropping down of a list; Enter or Ctrl+D in an entry field. True when a handler took it: a
  // key that was taken does not reach the field.
  virtual bool ControlEvent(TControl control, TControlEvent event) = 0;

  // Status bar: a mouse button released at x pixels from its left edge.
  virtual void StatusBarMouseUp(int x) = 0;
  // DigSysMenu on a field with a number base (DeviceEdit, AddrEdit, CntEdit, ConfigAddrEdit,
  // ConfigCntEdit): before the menu opens, and the base chosen in it.
  virtual void DigSysMenuPopup(TControl field) = 0;
  virtual void Bin1Click(TControl field, TNumBase base) = 0;
  // "Очистить" names the log the menu was opened on (Memo1, ErrorMemo).
  virtual void N1Click(TControl memo) = 0;
};

}  // namespace vorbel
