#include "support/fake_main_view.h"

#include <utility>

namespace vorbel::test {
namespace {

const std::vector<std::string> kFuncItems = {"01h рег-ры флагов", "02h дискр. входы",
                                             "03h рег-ры хранения", "04h рег-ры ввода"};

}  // namespace

void FakeMainView::SetDesignedState() {
  using C = TControl;
  FControls.clear();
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
  list(C::PingFncBox, {"00h", "01h", "02h", "03h", "04h"}, 0);
  list(C::SpeedBox,
       {"256000", "128000", "115200", " 57600", " 38400", " 19200", "  9600", "  4800", "  2400",
        "  1200"},
       -1);
  list(C::ParityBox, {"NONE", "ODD", "EVEN", "MARK", "SPACE"}, 0);
  FControls[C::CRCCheckBox].Checked = true;
  FControls[C::Panel2].Visible = false;
  field(C::AddrEdit, "0", TNumBase::nbHex);
  field(C::CntEdit, "10", TNumBase::nbDec);
  list(C::FuncBox, kFuncItems, 2);
  field(C::Edit1, "300", TNumBase::nbDec);
  field(C::Reg1FileEdit, "RegOut.txt", TNumBase::nbDec);
  field(C::ConfigFileEdit1, "dev_config.txt", TNumBase::nbDec);
  field(C::ConfigFileEdit2, "dev_config.txt", TNumBase::nbDec);
  list(C::ConfigFuncBox, kFuncItems, 2);
  field(C::ConfigAddrEdit, "0", TNumBase::nbHex);
  field(C::ConfigCntEdit, "10", TNumBase::nbDec);
  field(C::SFromEdit, "0", TNumBase::nbHex);
  field(C::SToEdit, "FF", TNumBase::nbHex);
  field(C::TimeOutEdit, "300", TNumBase::nbDec);
  field(C::AttemptsEdit, "5", TNumBase::nbDec);
  AddRadioGroup({C::Bin1, C::Dec1, C::Hex1});
  AddRadioGroup({C::Bin2, C::Dec2, C::Hex2});
  AddRadioGroup({C::Bin3, C::Dec3, C::Hex3, C::Hex4});
  AddRadioGroup({C::SpeedButton7, C::SpeedButton8, C::SpeedButton9, C::SpeedButton10});
  FControls[C::Bin2].Checked = true;  // the designed address and value items are "Bin"
  FControls[C::Bin3].Checked = true;
  FControls[C::SpeedButton10].Checked = true;
  FActivePage = TMainPage::Registers;
}

void FakeMainView::OnChange(TControl control, std::function<void()> hook) {
  FHooks[control].push_back(std::move(hook));
}

void FakeMainView::AddRadioGroup(std::vector<TControl> controls) {
  for (const TControl control : controls) {
    std::vector<TControl>& others = FRadioGroups[control];
    others.clear();
    for (const TControl other : controls) {
      if (other != control) others.push_back(other);
    }
  }
}

const TControlState& FakeMainView::Get(TControl control) const {
  static const TControlState kEmpty;
  const auto found = FControls.find(control);
  return found == FControls.end() ? kEmpty : found->second;
}

void FakeMainView::Changed(TControl control) {
  const auto found = FHooks.find(control);
  if (found == FHooks.end()) return;
  // A hook may add hooks; run the ones present now.
  const std::vector<std::function<void()>> hooks = found->second;
  for (const auto& hook : hooks)
    hook();
}

std::string FakeMainView::Text(TControl control) const {
  return Get(control).Text;
}

void FakeMainView::SetText(TControl control, const std::string& text) {
  TControlState& state = FControls[control];
  if (state.Text == text) return;
  state.Text = text;
  Changed(control);
}

int FakeMainView::ItemIndex(TControl control) const {
  return Get(control).ItemIndex;
}

void FakeMainView::SetItemIndex(TControl control, int index) {
  TControlState& state = FControls[control];
  const bool valid = index >= 0 && static_cast<std::size_t>(index) < state.Items.size();
  if (!valid) index = -1;
  if (state.ItemIndex == index) return;
  state.ItemIndex = index;
  state.Text = valid ? state.Items[static_cast<std::size_t>(index)] : std::string();
  Changed(control);
}

std::vector<std::string> FakeMainView::Items(TControl control) const {
  return Get(control).Items;
}

void FakeMainView::SetItems(TControl control, const std::vector<std::string>& items) {
  TControlState& state = FControls[control];
  state.Items = items;
  if (state.ItemIndex >= static_cast<int>(items.size())) state.ItemIndex = -1;
}

bool FakeMainView::Checked(TControl control) const {
  return Get(control).Checked;
}

void FakeMainView::SetChecked(TControl control, bool checked) {
  TControlState& state = FControls[control];
  if (state.Checked == checked) return;
  state.Checked = checked;
  if (checked) {
    const auto group = FRadioGroups.find(control);
    if (group != FRadioGroups.end()) {
      for (const TControl other : group->second)
        SetChecked(other, false);
    }
  }
  Changed(control);
}

TNumBase FakeMainView::Base(TControl control) const {
  return Get(control).Base;
}

void FakeMainView::SetBase(TControl control, TNumBase base) {
  FControls[control].Base = base;
}

bool FakeMainView::Visible(TControl control) const {
  return Get(control).Visible;
}

void FakeMainView::SetVisible(TControl control, bool visible) {
  FControls[control].Visible = visible;
}

void FakeMainView::DrawLinkState(bool online, bool redFill) {
  LinkStateOnline = online;
  LinkStateRedFill = redFill;
  ++LinkStateDraws;
}

void FakeMainView::WriteCounterPanels(const std::vector<std::string>& panels) {
  CounterPanels = panels;
  ++CounterPanelWrites;
}

void FakeMainView::AppendConsoleLine(const std::string& text, std::optional<TColor> colour) {
  ConsoleLines.push_back({text, colour});
}

void FakeMainView::AppendErrorLine(const std::string& text) {
  ErrorLines.push_back(text);
}

void FakeMainView::AppendPlainErrorLine(const std::string& text) {
  PlainErrorLines.push_back(text);
}

void FakeMainView::ClearLog(TControl memo) {
  if (memo == TControl::Memo1) ConsoleLines.clear();
  if (memo == TControl::ErrorMemo) {
    ErrorLines.clear();
    PlainErrorLines.clear();
  }
  MemoLines[memo].clear();
}

void FakeMainView::AppendLine(TControl memo, const std::string& text) {
  MemoLines[memo].push_back(text);
}

void FakeMainView::ShowMessage(const std::string& text) {
  Boxes.push_back({TBoxKind::bkMessage, text});
}

void FakeMainView::ShowError(const std::string& text) {
  Boxes.push_back({TBoxKind::bkError, text});
}

bool FakeMainView::Ask(const std::string& text) {
  Boxes.push_back({TBoxKind::bkQuestion, text});
  if (AskAnswers.empty()) return false;
  const bool answer = AskAnswers.front();
  AskAnswers.pop_front();
  return answer;
}

std::optional<std::string> FakeMainView::ChooseFile(const std::string& initialName) {
  FileDialogInitialNames.push_back(initialName);
  if (FileAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = std::move(FileAnswers.front());
  FileAnswers.pop_front();
  return answer;
}

}  // namespace vorbel::test
