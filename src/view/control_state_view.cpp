/*
 * Keeps the controls' state in a map, where a control without an entry reads as a default one
 * through Get. SetText, SetItemIndex and SetChecked return at once when the value is already
 * stored; otherwise they store it first and then run the control's hooks through Changed, so a
 * hook reads the new state. The remaining setters and SetDesignedState store without running
 * hooks. Radio groups are kept as a list of the other members for each control, which SetChecked
 * follows.
 */
#include "view/control_state_view.h"

#include <utility>

#include "view/format_groups.h"

namespace vorbel {
namespace {

// The order matters: SetDesignedState selects by position, and index 2 is the "03h" item in both
// lists built from this.
const std::vector<std::string> kFuncItems = {"01h рег-ры флагов", "02h дискр. входы",
                                             "03h рег-ры хранения", "04h рег-ры ввода"};

}  // namespace

TControlStateView::TControlStateView(TRadioHooks radioHooks) : FRadioHooks(radioHooks) {}

void TControlStateView::SetDesignedState() {
  using C = TControl;
  // References got from State earlier are invalid after this. The hooks and the radio groups lie
  // in maps of their own and stay.
  FControls.clear();
  // The index must be -1 or a position within the items, for it is not checked here. The text is
  // read from state.Items because items has been moved from by then.
  const auto list = [&](C control, std::vector<std::string> items, int index) {
    TControlState& state = FControls[control];
    state.Items = std::move(items);
    state.ItemIndex = index;
    state.Text = index >= 0 ? state.Items[static_cast<std::size_t>(index)] : std::string();
  };
  const auto field = [&](C control, std::string text, TNumBase base) {
    FControls[control].Text = std::move(text);
    FControls[control].Base = base;
  };
  field(C::DeviceEdit, "", TNumBase::nbHex);
  list(C::PingFncBox, {"00h", "01h", "02h", "03h", "04h", "08h"}, 0);
  list(C::IdentLevelBox, {"Основные", "Обычные", "Расширенные"}, 0);
  // With index -1 nothing is selected and the text is empty. The leading blanks belong to the
  // items, so selecting the fourth one makes the text " 57600", blank included.
  list(C::SpeedBox,
       {"256000", "128000", "115200", " 57600", " 38400", " 19200", "  9600", "  4800", "  2400",
        "  1200", "230400", "460800", "921600"},
       -1);
  list(C::ParityBox, {"NONE", "ODD", "EVEN", "MARK", "SPACE"}, 0);
  list(C::FramingBox, {"Modbus TCP", "RTU over TCP", "ASCII over TCP", "UDP"}, 0);
  field(C::InFlightEdit, "0", TNumBase::nbDec);
  FControls[C::CRCCheckBox].Checked = true;
  list(C::DataBitsBox, {"8", "7"}, 0);
  list(C::StopBitsBox, {"1", "2"}, 0);
  FControls[C::Panel2].Visible = false;
  FControls[C::WriteCoilsItem].Visible = false;
  field(C::AddrEdit, "0", TNumBase::nbHex);
  field(C::CntEdit, "10", TNumBase::nbDec);
  list(C::FuncBox, kFuncItems, 2);
  list(C::WideFormatBox, WideFormatItems(), 0);
  list(C::AddrNoteBox, AddrNoteItems(), 0);
  field(C::Edit1, "300", TNumBase::nbDec);
  field(C::Reg1FileEdit, "RegOut.txt", TNumBase::nbDec);
  field(C::ConfigFileEdit1, "dev_config.txt", TNumBase::nbDec);
  field(C::ConfigFileEdit2, "dev_config.txt", TNumBase::nbDec);
  list(C::ConfigFuncBox, kFuncItems, 2);
  field(C::ConfigAddrEdit, "0", TNumBase::nbHex);
  field(C::ConfigCntEdit, "10", TNumBase::nbDec);
  field(C::SFromEdit, "0", TNumBase::nbHex);
  field(C::SToEdit, "FF", TNumBase::nbHex);
  list(C::ScanFuncBox, {"01h", "02h", "03h", "04h"}, 2);
  field(C::ScanFromEdit, "0", TNumBase::nbHex);
  field(C::ScanToEdit, "FFFF", TNumBase::nbHex);
  field(C::TimeOutEdit, "300", TNumBase::nbDec);
  field(C::AttemptsEdit, "5", TNumBase::nbDec);
  AddRadioGroup({C::Bin1, C::Dec1, C::Hex1});
  AddRadioGroup({kAddrFormatItems.begin(), kAddrFormatItems.end()});
  AddRadioGroup({kValueFormatItems.begin(), kValueFormatItems.end()});
  AddRadioGroup({kValueFormatButtons.begin(), kValueFormatButtons.end()});
  // These marks go straight into the map, past the group handling of SetChecked. Nothing has to be
  // unchecked, since the map was emptied above.
  FControls[C::Bin2].Checked = true;  // the designed address and value items are "Bin"
  FControls[C::Bin3].Checked = true;
  FControls[C::SpeedButton10].Checked = true;
  FActivePage = TMainPage::Registers;
}

void TControlStateView::OnChange(TControl control, std::function<void()> hook) {
  FHooks[control].push_back(std::move(hook));
}

// Stores for every member the list of the others: a group of A, B and C gives A the list B, C,
// gives B the list A, C, and gives C the list A, B.
void TControlStateView::AddRadioGroup(std::vector<TControl> controls) {
  for (const TControl control : controls) {
    std::vector<TControl>& others = FRadioGroups[control];
    // Replaced, not extended: a repeated SetDesignedState does not pile up entries, and a control
    // put into a second group follows the second one's list.
    others.clear();
    for (const TControl other : controls) {
      if (other != control) others.push_back(other);
    }
  }
}

const TControlState& TControlStateView::Get(TControl control) const {
  // Reading an unknown control returns this shared default, so the const getters add nothing to
  // the map; such a control reads as visible, with item index -1.
  static const TControlState kEmpty;
  const auto found = FControls.find(control);
  return found == FControls.end() ? kEmpty : found->second;
}

void TControlStateView::Changed(TControl control) {
  const auto found = FHooks.find(control);
  if (found == FHooks.end()) return;
  // A hook may add hooks or change other controls; the list is copied first.
  const std::vector<std::function<void()>> hooks = found->second;
  for (const auto& hook : hooks)
    hook();
}

std::string TControlStateView::Text(TControl control) const {
  return Get(control).Text;
}

void TControlStateView::SetText(TControl control, const std::string& text) {
  TControlState& state = FControls[control];
  // Besides sparing the hooks, this ends the round when a hook writes the same text back.
  if (state.Text == text) return;
  state.Text = text;
  Changed(control);
}

int TControlStateView::ItemIndex(TControl control) const {
  return Get(control).ItemIndex;
}

void TControlStateView::SetItemIndex(TControl control, int index) {
  TControlState& state = FControls[control];
  const bool valid = index >= 0 && static_cast<std::size_t>(index) < state.Items.size();
  // Done before the comparison, so that index 9 of three items counts as -1. If nothing was
  // selected already, the call ends at the next line and leaves the text as it is.
  if (!valid) index = -1;
  if (state.ItemIndex == index) return;
  state.ItemIndex = index;
  state.Text = valid ? state.Items[static_cast<std::size_t>(index)] : std::string();
  Changed(control);
}

std::vector<std::string> TControlStateView::Items(TControl control) const {
  return Get(control).Items;
}

void TControlStateView::SetItems(TControl control, const std::vector<std::string>& items) {
  TControlState& state = FControls[control];
  state.Items = items;
  // New items start unchecked, even where an item of the same name was checked before.
  state.ItemChecks.assign(items.size(), false);
  // With three new items a selection of 3 becomes -1, while 2 stays and now means the new third
  // item. The text is not touched in either case.
  if (state.ItemIndex >= static_cast<int>(items.size())) state.ItemIndex = -1;
}

std::vector<bool> TControlStateView::ItemChecks(TControl control) const {
  return Get(control).ItemChecks;
}

void TControlStateView::SetItemChecks(TControl control, const std::vector<bool>& checks) {
  TControlState& state = FControls[control];
  state.ItemChecks = checks;
  state.ItemChecks.resize(state.Items.size(), false);
}

bool TControlStateView::Checked(TControl control) const {
  return Get(control).Checked;
}

void TControlStateView::SetChecked(TControl control, bool checked) {
  TControlState& state = FControls[control];
  if (state.Checked == checked) return;
  state.Checked = checked;
  // Only checking reaches into the group; unchecking a control may leave its group with none
  // checked.
  if (checked) {
    const auto group = FRadioGroups.find(control);
    if (group != FRadioGroups.end()) {
      for (const TControl other : group->second) {
        // The nested call passes false and so skips the group branch, which keeps the recursion
        // one level deep. It also runs hooks only for a member that was really checked.
        if (FRadioHooks == TRadioHooks::rhAll)
          SetChecked(other, false);
        else
          FControls[other].Checked = false;
      }
    }
  }
  // Comes last, so that this control's hooks run after the others have been unchecked and, with
  // rhAll, after their hooks.
  Changed(control);
}

TNumBase TControlStateView::Base(TControl control) const {
  return Get(control).Base;
}

void TControlStateView::SetBase(TControl control, TNumBase base) {
  FControls[control].Base = base;
}

bool TControlStateView::Visible(TControl control) const {
  return Get(control).Visible;
}

void TControlStateView::SetVisible(TControl control, bool visible) {
  FControls[control].Visible = visible;
}

}  // namespace vorbel
