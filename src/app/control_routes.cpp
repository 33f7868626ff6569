/*
 * Sends an event of a control to the form or page method that handles it, by one table fixed at
 * compile time. A front end calls ControlEvent, which looks for the row with that control and
 * event and runs its handler, and the handler reaches the page through the form it is given.
 * ForwardControlChanges reads the same table to hook the change events of a view without a
 * toolkit, and its callbacks come back through ControlEvent, so both ways in follow the same rows.
 * A check at compile time keeps the pairs of control and event unique, which the search for the
 * first match relies on.
 */
#include "app/control_routes.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "app/main.h"
#include "view/format_groups.h"

namespace vorbel {
namespace {

using C = TControl;
using E = TControlEvent;

// A handler gets the control whose event it handles, so that the controls sharing one handler
// (the format buttons and items, the serial settings) can tell which of them it was.
struct TControlRoute {
  TControl Control;
  TControlEvent Event;
  // A plain function pointer, so that named functions and lambdas without captures both fit and
  // the table can be constexpr. All state therefore has to come through the form or the sender.
  void (*Handler)(TMainForm& form, TControl sender);
};

// The number of a format control is its place in its group.
template <typename TFormat, std::size_t N>
TFormat NumberIn(const std::array<TControl, N>& group, TControl control) {
  // The place is cast straight to the format, so the order of the group must be that of the enum's
  // values: the third control gives 2. A control that is not in the group gives N, one past the
  // last place, so a row may use a handler only for members of the group that handler searches.
  return static_cast<TFormat>(std::find(group.begin(), group.end(), control) - group.begin());
}

// Seven controls of the serial bar share this handler. The sender is dropped, so the form isn't
// told which setting changed.
void SpeedBoxChange(TMainForm& form, TControl) {
  form.SpeedBoxChange();
}

// The buttons and the items of Bin3Click are numbered from separate groups but as the same
// TValFormat, so both groups must list the formats in the same order.
void SpeedButton7Click(TMainForm& form, TControl sender) {
  form.RegisterPage().SpeedButton7Click(NumberIn<TValFormat>(kValueFormatButtons, sender));
}

void Bin2Click(TMainForm& form, TControl sender) {
  form.RegisterPage().Bin2Click(NumberIn<TNumBase>(kAddrFormatItems, sender));
}

void Bin3Click(TMainForm& form, TControl sender) {
  form.RegisterPage().Bin3Click(NumberIn<TValFormat>(kValueFormatItems, sender));
}

// Enter in the address list and Enter in the device field both end here, with no difference
// between them.
void AddrComboBoxKeyPress(TMainForm& form, TControl) {
  form.AddrComboBoxKeyPress();
}

// In the window's order: top bar, serial bar, the pages, bottom bar, status bar menu.
constexpr std::array kControlRoutes{
    TControlRoute{C::AddrComboBox, E::ceChange, [](TMainForm& f, C) { f.AddrComboBoxChange(); }},
    TControlRoute{C::AddrComboBox, E::ceDropDown,
                  [](TMainForm& f, C) { f.AddrComboBoxDropDown(); }},
    TControlRoute{C::AddrComboBox, E::ceEnter, AddrComboBoxKeyPress},
    TControlRoute{C::DeviceEdit, E::ceChange, [](TMainForm& f, C) { f.DeviceEditChange(); }},
    TControlRoute{C::DeviceEdit, E::ceEnter, AddrComboBoxKeyPress},
    TControlRoute{C::CheckBox1, E::ceChange,
                  [](TMainForm& f, C) { f.SearchPage().CheckBox1Click(); }},

    TControlRoute{C::SpeedBox, E::ceChange, SpeedBoxChange},
    TControlRoute{C::ParityBox, E::ceChange, SpeedBoxChange},
    TControlRoute{C::CRCCheckBox, E::ceChange, SpeedBoxChange},
    TControlRoute{C::asciiCheckBox, E::ceChange, SpeedBoxChange},
    TControlRoute{C::DataBitsBox, E::ceChange, SpeedBoxChange},
    TControlRoute{C::StopBitsBox, E::ceChange, SpeedBoxChange},
    TControlRoute{C::EchoCheckBox, E::ceChange, SpeedBoxChange},

    // "Регистры"
    TControlRoute{C::AddrEdit, E::ceChange,
                  [](TMainForm& f, C) { f.RegisterPage().AddrEditChange(); }},
    TControlRoute{C::CntEdit, E::ceChange,
                  [](TMainForm& f, C) { f.RegisterPage().CntEditChange(); }},
    TControlRoute{C::FuncBox, E::ceChange,
                  [](TMainForm& f, C) { f.RegisterPage().FuncBoxChange(); }},
    TControlRoute{C::Edit1, E::ceChange, [](TMainForm& f, C) { f.RegisterPage().Edit1Change(); }},
    TControlRoute{C::SpeedButton7, E::ceClick, SpeedButton7Click},
    TControlRoute{C::SpeedButton8, E::ceClick, SpeedButton7Click},
    TControlRoute{C::SpeedButton9, E::ceClick, SpeedButton7Click},
    TControlRoute{C::SpeedButton10, E::ceClick, SpeedButton7Click},
    TControlRoute{C::WideFormatBox, E::ceChange,
                  [](TMainForm& f, C) { f.RegisterPage().WideFormatBoxChange(); }},
    TControlRoute{C::AddrNoteBox, E::ceChange,
                  [](TMainForm& f, C) { f.RegisterPage().AddrNoteBoxChange(); }},
    TControlRoute{C::ItemBitsBox, E::ceChange,
                  [](TMainForm& f, C) { f.RegisterPage().ItemBitsBoxClick(); }},
    TControlRoute{C::N4, E::ceClick, [](TMainForm& f, C) { f.RegisterPage().N4Click(); }},
    TControlRoute{C::N5, E::ceClick, [](TMainForm& f, C) { f.RegisterPage().N5Click(); }},
    TControlRoute{C::N3, E::ceClick, [](TMainForm& f, C) { f.RegisterPage().N3Click(); }},
    TControlRoute{C::CopyTableItem, E::ceClick,
                  [](TMainForm& f, C) { f.RegisterPage().CopyTableItemClick(); }},
    TControlRoute{C::WriteCoilsItem, E::ceClick,
                  [](TMainForm& f, C) { f.RegisterPage().WriteCoilsItemClick(); }},
    TControlRoute{C::Bin2, E::ceClick, Bin2Click},
    TControlRoute{C::Dec2, E::ceClick, Bin2Click},
    TControlRoute{C::Hex2, E::ceClick, Bin2Click},
    TControlRoute{C::Bin3, E::ceClick, Bin3Click},
    TControlRoute{C::Dec3, E::ceClick, Bin3Click},
    TControlRoute{C::Hex3, E::ceClick, Bin3Click},
    TControlRoute{C::Hex4, E::ceClick, Bin3Click},

    // "Команды"
    TControlRoute{C::SpeedButton6, E::ceClick, [](TMainForm& f, C) { f.Console().SendLine(); }},
    TControlRoute{C::DialogEdit, E::ceEnter,
                  [](TMainForm& f, C) { f.Console().DialogEditKeyDown(TEditKey::ekEnter, false); }},
    TControlRoute{C::DialogEdit, E::ceCtrlD,
                  [](TMainForm& f, C) { f.Console().DialogEditKeyDown(TEditKey::ekD, true); }},
    TControlRoute{C::DialogEdit, E::ceUp,
                  [](TMainForm& f, C) { f.Console().DialogEditKeyDown(TEditKey::ekUp, false); }},
    TControlRoute{C::DialogEdit, E::ceDown,
                  [](TMainForm& f, C) { f.Console().DialogEditKeyDown(TEditKey::ekDown, false); }},

    // "Конфигуратор"
    TControlRoute{C::SpeedButton1, E::ceClick,
                  [](TMainForm& f, C) { f.Configurator().SpeedButton1Click(); }},
    TControlRoute{C::BitBtn1, E::ceClick, [](TMainForm& f, C) { f.Configurator().BitBtn1Click(); }},
    TControlRoute{C::SpeedButton2, E::ceClick,
                  [](TMainForm& f, C) { f.Configurator().SpeedButton2Click(); }},
    TControlRoute{C::BitBtn2, E::ceClick, [](TMainForm& f, C) { f.Configurator().BitBtn2Click(); }},

    // "Поиск"
    TControlRoute{C::SearchButton, E::ceClick,
                  [](TMainForm& f, C) { f.SearchPage().SearchButtonClick(); }},
    TControlRoute{C::IdentButton, E::ceClick,
                  [](TMainForm& f, C) { f.IdentPage().IdentButtonClick(); }},
    TControlRoute{C::DetectButton, E::ceClick, [](TMainForm& f, C) { f.DetectButtonClick(); }},
    TControlRoute{C::ScanButton, E::ceClick,
                  [](TMainForm& f, C) { f.RangeScanPage().ScanButtonClick(); }},

    TControlRoute{C::TimeOutEdit, E::ceChange, [](TMainForm& f, C) { f.TimeOutEditChange(); }},
    TControlRoute{C::AttemptsEdit, E::ceChange, [](TMainForm& f, C) { f.AttemptsEditChange(); }},
    TControlRoute{C::N2, E::ceClick, [](TMainForm& f, C) { f.N2Click(); }},
};

// A second row for the same event of the same control would never be reached.
constexpr bool EachEventOnce() {
  for (std::size_t i = 0; i < kControlRoutes.size(); ++i) {
    // Starting after i compares each pair of rows once and never a row with itself.
    for (std::size_t j = i + 1; j < kControlRoutes.size(); ++j) {
      // Both fields must match: DialogEdit has four rows, one for each of its keys, and these are
      // no duplicates.
      if (kControlRoutes[i].Control == kControlRoutes[j].Control &&
          kControlRoutes[i].Event == kControlRoutes[j].Event)
        return false;
    }
  }
  return true;
}
// Stops the build when a row is added for a pair that already has one.
static_assert(EachEventOnce(), "an event of a control has two rows");

}  // namespace

// Returns true when a row was found and its handler has run, whatever the handler did, and false
// when the event has no row. The table is constant, so a handler that changes another control may
// lead back here before it returns.
bool TMainForm::ControlEvent(TControl control, TControlEvent event) {
  for (const TControlRoute& route : kControlRoutes) {
    if (route.Control == control && route.Event == event) {
      // The control goes along as the sender, from which the shared format handlers work out their
      // number.
      route.Handler(*this, control);
      return true;
    }
  }
  return false;
}

// The callbacks keep a reference to the form, so it must outlive any change the view may still
// report. Changes made before this call do not reach the form through them.
void ForwardControlChanges(TControlStateView& view, TMainForm& form) {
  for (const TControlRoute& route : kControlRoutes) {
    // Rows for clicks, keys and opening lists are passed over, as the view is asked for changes
    // only.
    if (route.Event != TControlEvent::ceChange) continue;
    // The control is copied into the callback, which then needs nothing of the loop when it runs
    // later.
    view.OnChange(route.Control, [&form, control = route.Control] {
      form.ControlEvent(control, TControlEvent::ceChange);
    });
  }
}

}  // namespace vorbel
