#include "gui/main_window_controller.h"

#include <QWindow>
#include <algorithm>

#include "app/main.h"
#include "gui/main_window.h"
#include "gui/translate_walk.h"

namespace vorbel {

TMainWindowController::TMainWindowController(TMainWindow& window, QWidget& setRegForm,
                                             TMainForm& form)
    : FWindow(window), FSetRegForm(setRegForm), FForm(form) {
  FWindow.SetEvents(this);
}

TMainWindowController::~TMainWindowController() {
  FWindow.SetEvents(nullptr);
}

// The frame known when the window is first shown: some window managers decorate the window only
// after it is on the screen. The size given and the size kept both count this frame, so that
// the window does not grow by its decoration at every start.
QSize TMainWindowController::OuterSize() const {
  return FWindow.size().grownBy(FFrame);
}

// The settings' default size is the window's own; what they give is bounded by the smallest
// outer size, since the window has no smallest size of its own before it is first shown.
void TMainWindowController::FormShow() {
  if (FStarted) return;
  FStarted = true;
  if (const QWindow* handle = FWindow.windowHandle()) FFrame = handle->frameMargins();
  const QSize designed = OuterSize();
  FForm.WindowSize() = {designed.width(), designed.height()};
  FForm.FormShow([this](const TTranslation& translation) {
    TranslateComponent(FWindow, translation);
    TranslateComponent(FSetRegForm, translation);
  });
  const TWindowSize& stored = FForm.WindowSize();
  const QSize outer(std::max(stored.Width, TMainWindow::kSmallestOuterWidth),
                    std::max(stored.Height, TMainWindow::kSmallestOuterHeight));
  FWindow.resize(outer.shrunkBy(FFrame));
}

void TMainWindowController::FormClose() {
  const QSize outer = OuterSize();
  FForm.WindowSize() = {outer.width(), outer.height()};
  FForm.FormClose();
}

void TMainWindowController::FormResize() {
  FForm.FormResize();
}

void TMainWindowController::Timer1Timer() {
  FForm.Timer1Timer();
}

void TMainWindowController::RegistryTickTimer() {
  FForm.RegistryTickTimer();
}

void TMainWindowController::BlinkTimerTimer() {
  FForm.BlinkTimerTimer();
}

void TMainWindowController::AddrComboBoxChange() {
  FForm.AddrComboBoxChange();
}

void TMainWindowController::AddrComboBoxKeyPress(TKeyPress key) {
  if (key == TKeyPress::kpEnter) FForm.AddrComboBoxKeyPress();
}

void TMainWindowController::AddrComboBoxDropDown() {
  FForm.AddrComboBoxDropDown();
}

void TMainWindowController::DeviceEditChange() {
  FForm.DeviceEditChange();
}

void TMainWindowController::CheckBox1Click() {
  FForm.SearchPage().CheckBox1Click();
}

void TMainWindowController::SpeedBoxChange() {
  FForm.SpeedBoxChange();
}

void TMainWindowController::StatusBarMouseUp(int x) {
  FForm.StatusBarMouseUp(x);
}

void TMainWindowController::N2Click() {
  FForm.N2Click();
}

// The window clears the mark of the "Ошибки" tab itself, and the poll step asks which page is
// shown; a page change needs nothing more.
void TMainWindowController::PageControl1Change() {}

void TMainWindowController::AddrEditChange() {
  FForm.RegisterPage().AddrEditChange();
}

void TMainWindowController::CntEditChange() {
  FForm.RegisterPage().CntEditChange();
}

void TMainWindowController::FuncBoxChange() {
  FForm.RegisterPage().FuncBoxChange();
}

void TMainWindowController::Edit1Change() {
  FForm.RegisterPage().Edit1Change();
}

void TMainWindowController::SpeedButton7Click(TValFormat format) {
  FForm.RegisterPage().SpeedButton7Click(format);
}

void TMainWindowController::N4Click() {
  FForm.RegisterPage().N4Click();
}

void TMainWindowController::N5Click() {
  FForm.RegisterPage().N5Click();
}

void TMainWindowController::N3Click() {
  FForm.RegisterPage().N3Click();
}

void TMainWindowController::Bin2Click(TNumBase format) {
  FForm.RegisterPage().Bin2Click(format);
}

void TMainWindowController::Bin3Click(TValFormat format) {
  FForm.RegisterPage().Bin3Click(format);
}

// The register tabs view passes on the switching of the register tabs, once the tab it names
// as active has followed, and the events of every tab's grid and log widgets, the designed
// tab's included, naming the tab; the window's own forwarding of the same events would hand
// them over a second time.
void TMainWindowController::PageControl2Changing(int) {}
void TMainWindowController::PageControl2Change() {}
void TMainWindowController::RegistryGridDblClick() {}
void TMainWindowController::RegistryGridMouseMove(int, int) {}
void TMainWindowController::Reg1SaveBoxClick() {}
void TMainWindowController::btn1Click() {}

void TMainWindowController::DigSysMenuPopup(TControl field) {
  FForm.DigSysMenuPopup(field);
}

void TMainWindowController::Bin1Click(TControl field, TNumBase base) {
  FForm.Bin1Click(field, base);
}

void TMainWindowController::SpeedButton6Click() {
  FForm.Console().SendLine();
}

void TMainWindowController::DialogEditKeyPress(TKeyPress key) {
  if (key == TKeyPress::kpEnter)
    FForm.Console().DialogEditKeyDown(TEditKey::ekEnter, false);
  else
    FForm.Console().DialogEditKeyDown(TEditKey::ekD, true);
}

void TMainWindowController::N1Click(TControl memo) {
  FForm.Console().N1Click(memo);
}

void TMainWindowController::SpeedButton1Click() {
  FForm.Configurator().SpeedButton1Click();
}

void TMainWindowController::BitBtn1Click() {
  FForm.Configurator().BitBtn1Click();
}

void TMainWindowController::SpeedButton2Click() {
  FForm.Configurator().SpeedButton2Click();
}

void TMainWindowController::BitBtn2Click() {
  FForm.Configurator().BitBtn2Click();
}

void TMainWindowController::SearchButtonClick() {
  FForm.SearchPage().SearchButtonClick();
}

void TMainWindowController::TimeOutEditChange() {
  FForm.TimeOutEditChange();
}

void TMainWindowController::AttemptsEditChange() {
  FForm.AttemptsEditChange();
}

}  // namespace vorbel
