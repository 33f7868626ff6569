// The register write dialog TSetRegForm: the register's address, its value in a number base that
// the shared menu DigSysMenu switches, and the write function. It is created once, after the
// main window, and lives until exit, so the function chosen last stays selected.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "engine/unit_types.h"

namespace Ui {
class SetRegForm;
}

namespace vorbel {

class TMainForm;

class TSetRegForm : public QDialog {
  Q_OBJECT

 public:
  // Centred on the main window, whose DigSysMenu is ValueEdit's context menu.
  explicit TSetRegForm(TMainForm& mainForm);
  ~TSetRegForm() override;

  // Sets AddrLabel's caption, ValueEdit's text and base, and shows the dialog modally; true when
  // it closed with OK.
  bool Execute(const std::string& addrCaption, const std::string& valueText, TNumBase base);

  // What the dialog holds: after Execute, what the operator left in it.
  std::string ValueText() const;
  TNumBase ValueBase() const;
  int FuncIndex() const;  // FuncList: 05h, 06h, 0Fh, 10h

 private:
  void FitFunctionList();
  void SwitchBase(TNumBase base);

  std::unique_ptr<Ui::SetRegForm> FUi;
  TMainForm& FMainForm;
};

}  // namespace vorbel
