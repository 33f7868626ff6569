// The Qt window's events passed on to the main window's logic, which routes them; and
// the window's outer size, which the settings keep: given to the window at its first showing,
// taken from it at the close request, both with the frame the window had at its first showing.
#pragma once

#include <QMargins>
#include <QSize>
#include <vector>

#include "gui/main_window_events.h"

class QWidget;

namespace vorbel {

class TMainForm;
class TMainWindow;

class TMainWindowController final : public IMainWindowEvents {
 public:
  // Receives the window's events until it is destroyed. setRegForm is the register write
  // dialog, which the translation walks after the main window.
  TMainWindowController(TMainWindow& window, QWidget& setRegForm, TMainForm& form);
  ~TMainWindowController() override;
  TMainWindowController(const TMainWindowController&) = delete;
  // A window of its own that the main window does not hold (the traffic monitor): translated
  // with the others at the first showing. Added before that showing.
  void AddOwnWindow(QWidget& window) { FOwnWindows.push_back(&window); }
  TMainWindowController& operator=(const TMainWindowController&) = delete;

  // IMainWindowEvents
  void FormShow() override;
  void FormClose() override;
  void FormResize() override;
  bool ControlEvent(TControl control, TControlEvent event) override;
  void StatusBarMouseUp(int x) override;
  void DigSysMenuPopup(TControl field) override;
  void Bin1Click(TControl field, TNumBase base) override;
  void N1Click(TControl memo) override;

 private:
  // The window's outer size by the frame it had at its first showing.
  QSize OuterSize() const;

  TMainWindow& FWindow;
  QWidget& FSetRegForm;
  TMainForm& FForm;
  bool FStarted = false;
  QMargins FFrame;
  std::vector<QWidget*> FOwnWindows;
};

}  // namespace vorbel
