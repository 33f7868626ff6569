#include "cli/headless_view.h"

#include <utility>

#include "app/main.h"

namespace vorbel::cli {
namespace {

const std::vector<std::string> kFuncItems = {"01h рег-ры флагов", "02h дискр. входы",
                                             "03h рег-ры хранения", "04h рег-ры ввода"};

// Every speed of the serial port, not only the ten of the window's list.
std::vector<std::string> SpeedItems() {
  std::vector<std::string> items;
  for (const std::int32_t speed : LineSpeeds())
    items.push_back(std::to_string(speed));
  return items;
}

}  // namespace

THeadlessView::THeadlessView(IHeadlessWindow& window) : FWindow(window) {
  SetDesignedState();
}

void THeadlessView::SetDesignedState() {
  using C = TControl;
  const auto list = [&](C control, std::vector<std::string> items, int index) {
    TState& state = FControls[control];
    state.Items = std::move(items);
    state.ItemIndex = index;
    state.Text = index >= 0 ? state.Items[static_cast<std::size_t>(index)] : std::string();
  };
  const auto field = [&](C control, std::string text, TNumBase base) {
    FControls[control].Text = std::move(text);
    FControls[control].Base = base;
  };
  field(C::DeviceEdit, "", TNumBase::nbHex);
  list(C::PingFncBox, {"00h", "01h", "02h", "03h", "04h"}, 0);
  list(C::SpeedBox, SpeedItems(), -1);
  list(C::ParityBox, {"NONE", "ODD", "EVEN", "MARK", "SPACE"}, 0);
  FControls[C::CRCCheckBox].Checked = true;
  FControls[C::Panel2].Visible = false;
  field(C::AddrEdit, "0", TNumBase::nbHex);
  field(C::CntEdit, "10", TNumBase::nbDec);
  list(C::FuncBox, kFuncItems, 2);
  field(C::Edit1, "300", TNumBase::nbDec);
  field(C::ConfigFileEdit1, "dev_config.txt", TNumBase::nbDec);
  field(C::ConfigFileEdit2, "dev_config.txt", TNumBase::nbDec);
  list(C::ConfigFuncBox, kFuncItems, 2);
  field(C::ConfigAddrEdit, "0", TNumBase::nbHex);
  field(C::ConfigCntEdit, "10", TNumBase::nbDec);
  field(C::SFromEdit, "00", TNumBase::nbHex);
  field(C::SToEdit, "FF", TNumBase::nbHex);
  field(C::TimeOutEdit, "300", TNumBase::nbDec);
  field(C::AttemptsEdit, "5", TNumBase::nbDec);
  for (std::vector<C> group :
       {std::vector<C>{C::Bin1, C::Dec1, C::Hex1}, std::vector<C>{C::Bin2, C::Dec2, C::Hex2},
        std::vector<C>{C::Bin3, C::Dec3, C::Hex3, C::Hex4},
        std::vector<C>{C::SpeedButton7, C::SpeedButton8, C::SpeedButton9, C::SpeedButton10}}) {
    for (const C control : group) {
      std::vector<C>& others = FRadioGroups[control];
      for (const C other : group) {
        if (other != control) others.push_back(other);
      }
    }
  }
  FControls[C::Hex2].Checked = true;
  FControls[C::Hex4].Checked = true;
  FControls[C::SpeedButton10].Checked = true;
}

void THeadlessView::OnChange(TControl control, std::function<void()> hook) {
  FHooks[control].push_back(std::move(hook));
}

const THeadlessView::TState& THeadlessView::Get(TControl control) const {
  static const TState kEmpty;
  const auto found = FControls.find(control);
  return found == FControls.end() ? kEmpty : found->second;
}

void THeadlessView::Changed(TControl control) {
  const auto found = FHooks.find(control);
  if (found == FHooks.end()) return;
  // A hook may add hooks or change other controls; the list is copied first.
  const std::vector<std::function<void()>> hooks = found->second;
  for (const auto& hook : hooks)
    hook();
}

std::string THeadlessView::Text(TControl control) const {
  return Get(control).Text;
}

void THeadlessView::SetText(TControl control, const std::string& text) {
  TState& state = FControls[control];
  if (state.Text == text) return;
  state.Text = text;
  Changed(control);
}

int THeadlessView::ItemIndex(TControl control) const {
  return Get(control).ItemIndex;
}

void THeadlessView::SetItemIndex(TControl control, int index) {
  TState& state = FControls[control];
  if (index < 0 || static_cast<std::size_t>(index) >= state.Items.size()) index = -1;
  if (state.ItemIndex == index) return;
  state.ItemIndex = index;
  state.Text = index >= 0 ? state.Items[static_cast<std::size_t>(index)] : std::string();
  Changed(control);
}

std::vector<std::string> THeadlessView::Items(TControl control) const {
  return Get(control).Items;
}

void THeadlessView::SetItems(TControl control, const std::vector<std::string>& items) {
  TState& state = FControls[control];
  state.Items = items;
  if (state.ItemIndex >= static_cast<int>(items.size())) state.ItemIndex = -1;
}

bool THeadlessView::Checked(TControl control) const {
  return Get(control).Checked;
}

void THeadlessView::SetChecked(TControl control, bool checked) {
  TState& state = FControls[control];
  if (state.Checked == checked) return;
  state.Checked = checked;
  if (checked) {
    const auto group = FRadioGroups.find(control);
    if (group != FRadioGroups.end()) {
      for (const TControl other : group->second)
        FControls[other].Checked = false;
    }
  }
  Changed(control);
}

TNumBase THeadlessView::Base(TControl control) const {
  return Get(control).Base;
}

void THeadlessView::SetBase(TControl control, TNumBase base) {
  FControls[control].Base = base;
}

bool THeadlessView::Visible(TControl control) const {
  return Get(control).Visible;
}

void THeadlessView::SetVisible(TControl control, bool visible) {
  FControls[control].Visible = visible;
}

void THeadlessView::AppendConsoleLine(const std::string& text, std::optional<TColor> colour) {
  FWindow.ConsoleLine(text, colour);
}

void THeadlessView::AppendErrorLine(const std::string& text) {
  FWindow.ErrorLine(text, false);
}

void THeadlessView::AppendPlainErrorLine(const std::string& text) {
  FWindow.ErrorLine(text, true);
}

void THeadlessView::ClearLog(TControl memo) {
  FWindow.MemoCleared(memo);
}

void THeadlessView::AppendLine(TControl memo, const std::string& text) {
  FWindow.MemoLine(memo, text);
}

void THeadlessView::ShowMessage(const std::string& text) {
  FWindow.Box(text, false);
}

void THeadlessView::ShowError(const std::string& text) {
  FWindow.Box(text, true);
}

bool THeadlessView::Ask(const std::string&) {
  return false;
}

std::optional<std::string> THeadlessView::ChooseFile(const std::string&) {
  return std::nullopt;
}

void THeadlessView::ProcessEvents() {
  FWindow.ProcessEvents();
}

void THeadlessView::SetFastTimersRunning(bool running) {
  FWindow.SetFastTimersRunning(running);
}

}  // namespace vorbel::cli
