/*
 * Adds one checkable action to an existing menu and uses it to start or stop the CSV log of the
 * active register tab. The log's state is kept in the register object and read afresh when the
 * menu opens and when the action fires. To start a log, Trigger obtains the settings through
 * AskSettings, which by default runs the modal dialog, and an empty answer starts nothing.
 */
#include "gui/csv_log_menu.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "gui/message_text.h"

namespace vorbel {

namespace {

const QString kText = QStringLiteral("CSV-журнал…");

}  // namespace

TCsvLogMenu::TCsvLogMenu(TQRegsClass& regs, QWidget& mainWindow)
    : QObject(&mainWindow), FRegs(regs), FWindow(mainWindow) {
  // Set before the menu is looked up. Without that menu the constructor ends early and Action()
  // returns null.
  AskSettings = [this] { return RunDialog(); };
  auto* menu = mainWindow.findChild<QMenu*>(QStringLiteral("PopupMenu3"));
  if (menu == nullptr) return;
  FAction = menu->addAction(kText);
  FAction->setObjectName(QStringLiteral("CsvLogAction"));
  // Checked while the tab on view logs, as the menu opens; its text stays as translated.
  FAction->setCheckable(true);
  // A click flips the check mark by itself, even if the dialog is then cancelled; recomputing it
  // at each opening puts it right.
  connect(menu, &QMenu::aboutToShow, FAction, [this] {
    const TQRegInfo* tab = FRegs.ActiveRecord();
    const TCsvLogFile* log = tab != nullptr ? FRegs.CsvLog(tab->Sheet) : nullptr;
    FAction->setChecked(log != nullptr && !log->Stopped());
  });
  connect(FAction, &QAction::triggered, this, [this] { Trigger(); });
}

void TCsvLogMenu::Trigger() {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  if (tab == nullptr) return;
  // The id is copied because the record pointer may dangle after the dialog; the tab is then
  // looked up again by this id.
  const TSheetId sheet = tab->Sheet;
  const TCsvLogFile* log = FRegs.CsvLog(sheet);
  // A stopped log counts as none, so choosing the action asks for settings again.
  if (log != nullptr && !log->Stopped()) {
    FRegs.StopCsvLog(sheet);
    return;
  }
  // The dialog lets the window's events run: the tab may be gone after it.
  const std::optional<TCsvLogSettings> settings = AskSettings();
  if (settings && FRegs.IndexOfSheet(sheet) >= 0) FRegs.StartCsvLog(sheet, *settings);
}

std::optional<TCsvLogSettings> TCsvLogMenu::RunDialog() {
  QDialog dialog(&FWindow);
  dialog.setWindowTitle(Message(msg::CsvLogTitle));
  auto* name = new QLineEdit(QStringLiteral("RegOut.csv"), &dialog);
  auto* browse = new QPushButton(QStringLiteral("…"), &dialog);
  connect(browse, &QPushButton::clicked, &dialog, [&dialog, name] {
    const QString chosen = QFileDialog::getSaveFileName(&dialog, QString(), name->text(),
                                                        QStringLiteral("CSV (*.csv)"));
    if (!chosen.isEmpty()) name->setText(chosen);
  });
  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(name, 1);
  fileRow->addWidget(browse);
  auto* rotation = new QComboBox(&dialog);
  // The order of the items must follow the values of TCsvRotation, since the chosen index is cast
  // to it below.
  rotation->addItems(
      {Message(msg::CsvLogOneFile), Message(msg::CsvLogBySize), Message(msg::CsvLogDaily)});
  auto* megabytes = new QSpinBox(&dialog);
  megabytes->setRange(1, 100'000);
  megabytes->setValue(10);
  megabytes->setSuffix(QLatin1Char(' ') + Message(msg::CsvLogMegabytes));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* form = new QFormLayout(&dialog);
  form->addRow(Message(msg::CsvLogFile), fileRow);
  form->addRow(Message(msg::CsvLogRotation), rotation);
  form->addRow(Message(msg::CsvLogSize), megabytes);
  form->addRow(buttons);
  // OK with an empty file name has the same effect as Cancel.
  if (dialog.exec() != QDialog::Accepted || name->text().isEmpty()) return std::nullopt;
  // The size is in decimal megabytes, so 10 gives 10,000,000 bytes. It is widened to 64 bits
  // before the multiplication, as the largest entry, 100,000, gives 100,000,000,000. It is passed
  // on whichever rotation is chosen.
  return TCsvLogSettings{name->text().toStdString(),
                         static_cast<TCsvRotation>(rotation->currentIndex()),
                         static_cast<std::uint64_t>(megabytes->value()) * 1'000'000};
}

}  // namespace vorbel
