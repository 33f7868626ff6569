// The CSV log of a register tab, from the grid's menu (PopupMenu3): "CSV-журнал…" asks for the
// file and the rotation and starts the active tab's log; on a tab that logs (the item checked),
// it stops the log.
#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "registers/csv_log_file.h"
#include "registers/unit_RegsClass.h"

class QAction;
class QWidget;

namespace vorbel {

class TCsvLogMenu : public QObject {
  Q_OBJECT

 public:
  TCsvLogMenu(TQRegsClass& regs, QWidget& mainWindow);

  QAction* Action() const { return FAction; }
  // The file dialog's answer; a test sets it in place of the dialog.
  std::function<std::optional<TCsvLogSettings>()> AskSettings;

 private:
  std::optional<TCsvLogSettings> RunDialog();
  void Trigger();

  TQRegsClass& FRegs;
  QWidget& FWindow;
  QAction* FAction = nullptr;
};

}  // namespace vorbel
