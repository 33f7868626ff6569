// The register write dialog TSetRegForm: the register's address, its value in a number base that
// the shared menu DigSysMenu switches, and the write function. It is created once, after the
// main window, and lives until exit, so the function chosen last stays selected.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "engine/unit_types.h"
#include "registers/form_setRegVal.h"

namespace Ui {
class SetRegForm;
}

namespace vorbel {

class TMainWindow;

class TSetRegForm : public QDialog, public ISetRegForm {
  Q_OBJECT

 public:
  // Centred on the main window, whose DigSysMenu is ValueEdit's context menu.
  explicit TSetRegForm(TMainWindow& mainForm);
  ~TSetRegForm() override;

  // ISetRegForm
  TSetRegResult Execute(const std::string& addrCaption, const std::string& valueText,
                        TNumBase base) override;

  void SetValueCheck(TValueCheck check) override;

  // OK and Enter: a value that the check refuses (beyond 16 bits, or one that does not fit the
  // tab's value over registers) is not sent; the dialog says why and stays open with the value
  // selected, so that the operator can correct it or cancel.
  void accept() override;

  // What the dialog holds now.
  std::string ValueText() const;
  TNumBase ValueBase() const;
  int FuncIndex() const;  // FuncList: 05h, 06h, 0Fh, 10h

 private:
  // The widest value the field holds: a register's 16 binary digits.
  static constexpr int kBinaryDigits = 16;
  void FitValueField();
  void FitFunctionList();
  void FitButtons();
  void SwitchBase(TNumBase base);

  std::unique_ptr<Ui::SetRegForm> FUi;
  TMainWindow& FMainForm;
  TValueCheck FCheck = Refuse16BitValue;
};

}  // namespace vorbel
