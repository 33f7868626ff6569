// The "Регистры" page as the program runs it: the real main window and write dialog, the Qt
// register tabs, and the main window's logic over a socket without a network and a clock that a
// test sets by hand. The window's events reach the logic's routing table (and are recorded);
// the tabs' own events come from the tabs view. The window is shown on the offscreen screen, so
// that its grids are laid out and paint.
#pragma once

#include <QApplication>
#include <QColor>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdint>
#include <optional>

#include "app/main.h"
#include "gui/form_setRegVal.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/recording_events.h"
#include "gui/register_tabs_view.h"
#include "platform/qt_dispatcher.h"
#include "support/fake_que_ports.h"
#include "support/fake_socket.h"

namespace vorbel::test {

// The window's events go to the logic; all events are recorded.
class TRoutedEvents final : public TRecordingEvents {
 public:
  explicit TRoutedEvents(TMainForm& form) : FForm(form) {}

  void FormResize() override {
    TRecordingEvents::FormResize();
    FForm.FormResize();
  }
  bool ControlEvent(TControl control, TControlEvent event) override {
    TRecordingEvents::ControlEvent(control, event);
    return FForm.ControlEvent(control, event);
  }
  void DigSysMenuPopup(TControl field) override {
    TRecordingEvents::DigSysMenuPopup(field);
    FForm.DigSysMenuPopup(field);
  }
  void Bin1Click(TControl field, TNumBase base) override {
    TRecordingEvents::Bin1Click(field, base);
    FForm.Bin1Click(field, base);
  }

 private:
  TMainForm& FForm;
};

class TRegisterPageRig {
 public:
  static constexpr std::uint64_t kStart = 1'000'000;  // a clock well past the first poll slots

  TRegisterPageRig() {
    Window.SetEvents(&Events);
    ConnectRegisterPage(Tabs, Page, Regs);
    Window.SetText(TControl::DeviceEdit, "1");
    Window.show();
    Exposed = QTest::qWaitForWindowExposed(&Window);
  }
  ~TRegisterPageRig() { Window.SetEvents(nullptr); }
  TRegisterPageRig(const TRegisterPageRig&) = delete;
  TRegisterPageRig& operator=(const TRegisterPageRig&) = delete;

  QTableView& Grid(TSheetId sheet) { return *Tabs.Grid(sheet); }
  QTabWidget& TabControl() {
    return *qobject_cast<QTabWidget*>(Window.Control(TControl::PageControl2));
  }

  // Gives the grid's cells the client height; false when the layout does not yield it.
  bool SetClientHeight(TSheetId sheet, int height) {
    QTableView& grid = Grid(sheet);
    grid.setFixedHeight(height + 2 * grid.frameWidth());
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    return grid.viewport()->height() == height;
  }

  // One tick of RegistryTick, ms after the one before, with the link online.
  void Tick(std::uint64_t ms) {
    Clock.Advance(ms);
    Page.RegistryTickTimer(true);
  }
  // The answer to the active tab's reads arrives between two of its polls of period ms: the
  // second poll shows it.
  void ShowValues(const TRegArray& values, std::uint64_t ms = 300) {
    Tick(ms);
    Regs.StoreAnswer(values, 0x03);
    Tick(ms);
  }

  // The colour drawn at a point of the cell where its text never reaches: its right end.
  QColor Background(TSheetId sheet, int column, int row) {
    QTableView& grid = Grid(sheet);
    const QRect cell = grid.visualRect(grid.model()->index(row, column));
    const QImage image = grid.viewport()->grab().toImage();
    return image.pixelColor(cell.left() + cell.width() - 4, cell.top() + 8);
  }

  TMainWindow Window{QStringList{"vorbel"}};
  TSetRegForm SetRegForm{Window};
  TQtRegisterTabsView Tabs{Window};
  testing::FakeClock Clock{kStart};
  TQtDispatcher Dispatcher;
  TFakeSocket Socket;
  // No files: the settings routines read "/dev/null" as empty and never replace it.
  TMainForm Form{TMainFormSetup{Window, Tabs, SetRegForm, Dispatcher, Clock, Socket, "",
                                "/dev/null", "/dev/null"}};
  TQRegsClass& Regs = Form.Registers();
  TRegisterPage& Page = Form.RegisterPage();
  TQue& Que = Form.Que();
  TRoutedEvents Events{Form};
  bool Exposed = false;
};

}  // namespace vorbel::test
