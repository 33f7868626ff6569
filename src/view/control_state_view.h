// A main window without a toolkit: the state of every named control in a map, with change hooks
// that run when a setter really changes a control, as the widgets' change signals do. The
// command-line tool's window and the tests' fake window are built on it; they decide where the
// logs, boxes and timers go.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "view/main_view.h"

namespace vorbel {

struct TControlState {
  std::string Text;
  int ItemIndex = -1;
  std::vector<std::string> Items;
  std::vector<bool> ItemChecks;  // one per item, of a check list
  bool Checked = false;
  TNumBase Base = TNumBase::nbDec;
  bool Visible = true;
};

class TControlStateView : public IMainView {
 public:
  enum class TRadioHooks {
    rhCheckedOnly,  // the items a check unchecks run no hook, as the window's menu items
    rhAll,          // they run theirs too
  };

  // Every control starts empty and unchecked, nothing selected, decimal.
  explicit TControlStateView(TRadioHooks radioHooks);

  // The window as designed: captions aside, the texts, lists, selections, check marks, bases
  // and radio groups of the window at its creation (the configuration file fields without the
  // program's folder in front). Hooks are kept.
  void SetDesignedState();

  // Runs after every change of the control's text, item index or check mark made through the
  // setters; several hooks run in the order they were added.
  void OnChange(TControl control, std::function<void()> hook);
  // Checking one control of a group unchecks the others.
  void AddRadioGroup(std::vector<TControl> controls);

  // Direct access, without hooks.
  TControlState& State(TControl control) { return FControls[control]; }

  std::string Text(TControl control) const override;
  void SetText(TControl control, const std::string& text) override;
  int ItemIndex(TControl control) const override;
  // The selected item becomes the control's text, as in a combo box; an index out of range
  // selects nothing and empties the text.
  void SetItemIndex(TControl control, int index) override;
  std::vector<std::string> Items(TControl control) const override;
  // Keeps the selection when it is still in range, otherwise nothing is selected.
  void SetItems(TControl control, const std::vector<std::string>& items) override;
  std::vector<bool> ItemChecks(TControl control) const override;
  // Marks beyond the items are dropped, missing ones are unchecked.
  void SetItemChecks(TControl control, const std::vector<bool>& checks) override;
  bool Checked(TControl control) const override;
  void SetChecked(TControl control, bool checked) override;
  TNumBase Base(TControl control) const override;
  void SetBase(TControl control, TNumBase base) override;
  bool Visible(TControl control) const override;
  void SetVisible(TControl control, bool visible) override;
  TMainPage ActivePage() const override { return FActivePage; }
  void SetActivePage(TMainPage page) override { FActivePage = page; }
  std::string Caption() const override { return FCaption; }
  void SetCaption(const std::string& caption) override { FCaption = caption; }

 private:
  const TControlState& Get(TControl control) const;
  void Changed(TControl control);

  const TRadioHooks FRadioHooks;
  std::map<TControl, TControlState> FControls;
  std::map<TControl, std::vector<std::function<void()>>> FHooks;
  std::map<TControl, std::vector<TControl>> FRadioGroups;  // control -> the others of its group
  TMainPage FActivePage = TMainPage::Registers;
  std::string FCaption;
};

}  // namespace vorbel
