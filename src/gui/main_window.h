// The Qt window of the main window's design (the logic's TMainForm sees it as IMainView): the
// controls of the window's form, the view operations over them, and the widget events, which it
// passes on to an attached IMainWindowEvents. It holds no rule of the program.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/main_window_events.h"
#include "view/main_view.h"

class QAction;
class QDialog;
class QLineEdit;
class QMenu;

namespace Ui {
class MainForm;
}

namespace vorbel {

class TLogView;
class TTlsFilesDialog;

class TMainWindow : public QWidget, public IMainView {
  Q_OBJECT

 public:
  static constexpr int kSmallestOuterWidth = 485;
  static constexpr int kSmallestOuterHeight = 380;

  // The arguments of the command line, the program's path first: with "-top" the window stays
  // on top of the others. The caption is "Vorbel v" and the version text.
  explicit TMainWindow(const QStringList& arguments, QWidget* parent = nullptr);
  ~TMainWindow() override;

  // The logic that receives the widget events; nothing is passed on without one.
  void SetEvents(IMainWindowEvents* events) { FEvents = events; }

  // The widget, action or menu of a control.
  QObject* Control(TControl control) const;

  // The dialog of the TLS files, whose fields are controls of the window; translated on its own.
  QDialog& TlsFilesDialog() const;

  // Opens DigSysMenu at the screen point on a field of another window (the register write
  // dialog's ValueEdit), with the field's edit items above the base items as on the window's own
  // number fields: the item of the field's base is ticked, and the base chosen goes to onChoice.
  void PopupDigSysMenu(QLineEdit& field, const QPoint& globalPos, TNumBase fieldBase,
                       std::function<void(TNumBase)> onChoice);

  // Whether the logic last said that the fast timers may have work: the link is online.
  bool FastTimersRunning() const { return FFastTimersRunning; }

  // IMainView
  std::string Text(TControl control) const override;
  void SetText(TControl control, const std::string& text) override;
  int ItemIndex(TControl control) const override;
  void SetItemIndex(TControl control, int index) override;
  std::vector<std::string> Items(TControl control) const override;
  // Keeps the selection when it is still in range and the text of an editable list; no change
  // handler runs.
  void SetItems(TControl control, const std::vector<std::string>& items) override;
  std::vector<bool> ItemChecks(TControl control) const override;
  void SetItemChecks(TControl control, const std::vector<bool>& checks) override;
  bool Checked(TControl control) const override;
  // A check box runs its click handler, as when the operator clicks it; the value-format
  // buttons, the search button and the menu items do not.
  void SetChecked(TControl control, bool checked) override;
  // The tag of a field without a number base reads as decimal.
  TNumBase Base(TControl control) const override;
  void SetBase(TControl control, TNumBase base) override;
  bool Visible(TControl control) const override;
  void SetVisible(TControl control, bool visible) override;
  TMainPage ActivePage() const override;
  void SetActivePage(TMainPage page) override;
  std::string Caption() const override;
  void SetCaption(const std::string& caption) override;
  void DrawLinkState(bool online, bool redFill) override;
  void WriteCounterPanels(const std::array<std::string, 5>& panels) override;
  void SetIndicator(TColor colour) override;
  void AppendConsoleLine(const std::string& text, std::optional<TColor> colour) override;
  void AppendErrorLine(const std::string& text) override;
  void AppendPlainErrorLine(const std::string& text) override;
  void ClearLog(TControl memo) override;
  void AppendLine(TControl memo, const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool Ask(const std::string& text) override;
  // Opens with the name chosen last time, or with initialName before any choice.
  std::optional<std::string> ChooseFile(const std::string& initialName) override;
  std::optional<std::string> ChooseFileToOpen(const std::string& initialName) override;
  void ProcessEvents() override;
  void SetFastTimersRunning(bool running) override {
    FFastTimersRunning = running;
    emit FastTimersRequested(running);
  }

 signals:
  // Each time the link goes online or offline; the fast timers run outside the window, as their
  // steps have work.
  void FastTimersRequested(bool running);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // The shared file dialog, in open or save style; the name chosen last is where it opens.
  std::optional<std::string> ChooseFileIn(const std::string& initialName, bool open);
  void AddFieldEditItems(QLineEdit* field);
  template <typename Call>
  void Fire(Call&& call) {
    if (FEvents) call(*FEvents);
  }

  void SetUpWidgets(const QStringList& arguments);
  void ConnectEvents();
  // Enter and Ctrl+D in the entry field are reported as the control's events.
  void WatchKeys(QWidget* field, TControl control);
  // True when the logic took the event.
  bool Report(TControl control, TControlEvent event);
  void ConnectMenus();
  void ConnectDigSysMenu(QLineEdit* field, TControl control);
  void ConnectLogMenu(TLogView* log, TControl control);
  void ApplySmallestOuterSize();
  // The TLS box and the files' button are there for the stream framings only: UDP is never
  // secured.
  void EnableTlsForFraming();
  TLogView* Log(TControl control) const;

  std::unique_ptr<Ui::MainForm> FUi;
  TTlsFilesDialog* FTlsFiles = nullptr;  // held as a child, so that its fields are found by name
  std::map<TControl, QObject*> FControls;
  std::map<QObject*, TControl> FKeyFields;
  IMainWindowEvents* FEvents = nullptr;
  std::function<void(TNumBase)> FDigSysChoice;
  // The field's own edit items (cut, copy, paste, ...) shown above the base items while
  // DigSysMenu is open on a field of this window; gone when it closes.
  QPointer<QMenu> FFieldEditMenu;
  TControl FLogMenuOwner = TControl::Memo1;
  std::string FLastFileName;
  bool FFastTimersRunning = false;
  bool FPlaced = false;
};

}  // namespace vorbel
