// The "Регистры" page as the program runs it: the real main window and write dialog, the Qt
// register tabs, and the register monitor with the page's handlers over a real queue whose clock
// a test sets by hand. The window's events reach the page's handlers as the window's controller
// passes them on (and are recorded); the tabs' own events come from the tabs view. The window is
// shown on the offscreen screen, so that its grids are laid out and paint.
#pragma once

#include <QApplication>
#include <QColor>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <cstdint>
#include <optional>

#include "gui/form_setRegVal.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/recording_events.h"
#include "gui/register_tabs_view.h"
#include "platform/qt_dispatcher.h"
#include "registers/register_page.h"
#include "registers/unit_RegsClass.h"
#include "support/fake_que_ports.h"

namespace vorbel::test {

// The register page's window events go to its handlers; all events are recorded.
class TRegisterPageEvents final : public TRecordingEvents {
 public:
  TRegisterPageEvents(TRegisterPage& page, TQRegsClass& regs) : FPage(page), FRegs(regs) {}

  void FormResize() override {
    TRecordingEvents::FormResize();
    FRegs.RefreshGrid();
  }
  void AddrEditChange() override {
    TRecordingEvents::AddrEditChange();
    FPage.AddrEditChange();
  }
  void CntEditChange() override {
    TRecordingEvents::CntEditChange();
    FPage.CntEditChange();
  }
  void FuncBoxChange() override {
    TRecordingEvents::FuncBoxChange();
    FPage.FuncBoxChange();
  }
  void Edit1Change() override {
    TRecordingEvents::Edit1Change();
    FPage.Edit1Change();
  }
  void SpeedButton7Click(TValFormat format) override {
    TRecordingEvents::SpeedButton7Click(format);
    FPage.SpeedButton7Click(format);
  }
  void N4Click() override {
    TRecordingEvents::N4Click();
    FPage.N4Click();
  }
  void N5Click() override {
    TRecordingEvents::N5Click();
    FPage.N5Click();
  }
  void N3Click() override {
    TRecordingEvents::N3Click();
    FPage.N3Click();
  }
  void Bin2Click(TNumBase format) override {
    TRecordingEvents::Bin2Click(format);
    FPage.Bin2Click(format);
  }
  void Bin3Click(TValFormat format) override {
    TRecordingEvents::Bin3Click(format);
    FPage.Bin3Click(format);
  }

 private:
  TRegisterPage& FPage;
  TQRegsClass& FRegs;
};

class TRegisterPageRig {
 public:
  static constexpr std::uint64_t kStart = 1'000'000;  // a clock well past the first poll slots

  TRegisterPageRig() {
    Que.Registers = &Regs;
    Que.ErrorLog = &Errors;
    Window.SetEvents(&Events);
    Tabs.OnGridMouseMove = [this](int x, int y) { Page.RegistryGridMouseMove(x, y); };
    Tabs.OnGridDblClick = [this](TSheetId sheet) { Page.RegistryGridDblClick(sheet); };
    Tabs.OnSaveBoxClick = [this] { Page.Reg1SaveBoxClick(); };
    Tabs.OnFileButtonClick = [this] { Page.btn1Click(); };
    Tabs.OnTabChanging = [this] { Page.PageControl2Changing(); };
    Tabs.OnTabChange = [this] { Page.PageControl2Change(); };
    Tabs.Flash = [this]() -> const TEchoFlash& { return Regs.Flash(); };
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
  TTiming Timing;
  testing::FakeQueWindow QueWindow;
  testing::FakeErrorLog Errors;
  TQue Que{QueWindow, Clock, Timing};
  TQtDispatcher Dispatcher;
  TQRegsClass Regs{Window, Tabs, Que, Clock, Dispatcher};
  TRegisterPage Page{Regs, Window, Tabs, SetRegForm, Que, QueWindow};
  TRegisterPageEvents Events{Page, Regs};
  bool Exposed = false;
};

}  // namespace vorbel::test
