#include "gui/main_window_controller.h"

#include <QDialog>
#include <QMenu>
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
    TranslateComponent(FWindow.TlsFilesDialog(), translation);
    // The windows of their own that the window holds besides its dialogs (the trend window).
    for (QWidget* held : FWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (held->isWindow() && !qobject_cast<QDialog*>(held) && !qobject_cast<QMenu*>(held))
        TranslateComponent(*held, translation);
    }
    for (QWidget* own : FOwnWindows)
      TranslateComponent(*own, translation);
  });
  const TWindowSize& stored = FForm.WindowSize();
  // The default size was made for an 8-point font: without a stored width the window is as wide
  // as its status bar needs, so that the last counter panel ("UnDef:") shows, and as its pages'
  // rows need, so that the register page's list boxes are not squeezed below their widest item.
  int width = stored.Width;
  if (const auto* bar = qobject_cast<const QWidget*>(FWindow.Control(TControl::StatusBar));
      bar != nullptr && width == designed.width()) {
    const int frame = FFrame.left() + FFrame.right();
    width = std::max(
        {width, bar->sizeHint().width() + frame, FWindow.minimumSizeHint().width() + frame});
  }
  const QSize outer(std::max(width, TMainWindow::kSmallestOuterWidth),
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

bool TMainWindowController::ControlEvent(TControl control, TControlEvent event) {
  return FForm.ControlEvent(control, event);
}

void TMainWindowController::StatusBarMouseUp(int x) {
  FForm.StatusBarMouseUp(x);
}

void TMainWindowController::DigSysMenuPopup(TControl field) {
  FForm.DigSysMenuPopup(field);
}

void TMainWindowController::Bin1Click(TControl field, TNumBase base) {
  FForm.Bin1Click(field, base);
}

void TMainWindowController::N1Click(TControl memo) {
  FForm.N1Click(memo);
}

}  // namespace vorbel
