/*
 * Builds the menu bar and ties each item to a call on the project document, asking for a file name
 * first where one is needed. An empty name from ChooseFile ends the action with the document
 * untouched. The checks report through a callback, and their verdicts are shown later from the
 * event loop in a window that does not block the main one.
 */
#include "gui/project_menu.h"

#include <QBrush>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

#include "engine/unit_messages.h"
#include "gui/main_window.h"
#include "gui/modal_answers.h"
#include "gui/readable_colours.h"

namespace vorbel {
namespace {

constexpr const char* kProjectFilter = "Vorbel project (*.vproj);;All files (*)";
constexpr const char* kCsvFilter = "CSV (*.csv);;All files (*)";

// The object name is not shown; it lets findChild reach the action whatever its caption says.
QAction* AddAction(QMenu* menu, const char* name, const QString& text) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  return action;
}

}  // namespace

// The window becomes the parent and deletes this object with itself. It must already have its
// layout, which takes the menu bar. The document is held by reference and has to outlive the menu.
TProjectMenu::TProjectMenu(TMainWindow& window, TProjectDocument& document)
    : QObject(&window), FWindow(window), FDocument(document) {
  FBar = new QMenuBar(&window);
  FBar->setObjectName("ProjectMenuBar");
  window.layout()->setMenuBar(FBar);
  QMenu* menu = FBar->addMenu(QString::fromUtf8("Проект"));
  menu->setObjectName("ProjectMenu");
  connect(AddAction(menu, "ProjectOpenAction", QString::fromUtf8("Открыть проект...")),
          &QAction::triggered, this, [this] { Open(); });
  FRecent = menu->addMenu(QString::fromUtf8("Недавние проекты"));
  FRecent->setObjectName("ProjectRecentMenu");
  // Refilled at each opening, so the submenu follows the document's list without being told of
  // changes.
  connect(FRecent, &QMenu::aboutToShow, this, [this] { FillRecent(); });
  connect(AddAction(menu, "ProjectSaveAction", QString::fromUtf8("Сохранить проект")),
          &QAction::triggered, this, [this] { Save(); });
  connect(AddAction(menu, "ProjectSaveAsAction", QString::fromUtf8("Сохранить проект как...")),
          &QAction::triggered, this, [this] { SaveAs(); });
  menu->addSeparator();
  connect(AddAction(menu, "MapImportAction", QString::fromUtf8("Импорт карты регистров из CSV...")),
          &QAction::triggered, this, [this] {
            if (const auto name = ChooseFile(false, kCsvFilter)) FDocument.ImportMap(*name);
          });
  connect(AddAction(menu, "MapExportAction", QString::fromUtf8("Экспорт карты регистров в CSV...")),
          &QAction::triggered, this, [this] {
            if (const auto name = ChooseFile(true, kCsvFilter)) FDocument.ExportMap(*name);
          });
  menu->addSeparator();
  connect(AddAction(menu, "ProjectChecksAction", QString::fromUtf8("Выполнить проверки")),
          &QAction::triggered, this, [this] { RunChecks(); });
}

std::optional<std::string> TProjectMenu::ChooseFile(bool save, const char* filter) {
  // A scripted answer is taken before any dialog opens; it may itself be empty, which the callers
  // see as Cancel.
  if (auto scripted = TModalAnswers::TakeFileName(FDocument.FileName())) return *scripted;
  const QString start = QString::fromStdString(FDocument.FileName());
  const QString chosen = save ? QFileDialog::getSaveFileName(&FWindow, QString(), start, filter)
                              : QFileDialog::getOpenFileName(&FWindow, QString(), start, filter);
  // Qt returns an empty string when the dialog is cancelled.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

void TProjectMenu::Open() {
  if (const std::optional<std::string> name = ChooseFile(false, kProjectFilter))
    FDocument.Open(*name);
}

void TProjectMenu::Save() {
  // A project without a file name has nowhere to be written, so the operator is asked for one;
  // Cancel there saves nothing.
  if (FDocument.FileName().empty()) {
    SaveAs();
    return;
  }
  FDocument.Save();
}

void TProjectMenu::SaveAs() {
  if (const std::optional<std::string> name = ChooseFile(true, kProjectFilter))
    FDocument.SaveAs(*name);
}

void TProjectMenu::FillRecent() {
  // Clearing deletes the actions the submenu owns together with their connections, so repeated
  // openings do not pile up items.
  FRecent->clear();
  for (const std::string& name : FDocument.Recent()) {
    QAction* item = FRecent->addAction(QString::fromStdString(name));
    // The name is captured by value, as the click comes after the loop and its reference are gone.
    connect(item, &QAction::triggered, this, [this, name] { FDocument.Open(name); });
  }
}

void TProjectMenu::RunChecks() {
  // The verdicts come from within the queue's handling of an answer: the list is shown after it
  // has returned, as the configurator's boxes are.
  const bool started = FDocument.RunChecks([this](const std::vector<TCheckResult>& results) {
    // The results are copied because the reference is good only during the callback. With this
    // object as the timer's context, the call is dropped if the menu is destroyed first.
    QTimer::singleShot(0, this, [this, results] { ShowResults(results); });
  });
  if (!started) {
    FWindow.ShowMessage(MessageText(msg::ChecksNotStarted));
  }
}

// Each run gets a dialog of its own, shown without waiting and deleted when it is closed. A failed
// check "Link" with the detail "timeout" is listed as "FAIL Link: timeout".
void TProjectMenu::ShowResults(const std::vector<TCheckResult>& results) {
  auto* dialog = new QDialog(&FWindow);
  dialog->setObjectName("ChecksDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(QString::fromStdString(MessageText(msg::ChecksTitle)));
  auto* layout = new QVBoxLayout(dialog);
  auto* list = new QListWidget(dialog);
  list->setObjectName("ChecksList");
  for (const TCheckResult& result : results) {
    auto* item = new QListWidgetItem(QString::fromStdString((result.Passed ? "PASS " : "FAIL ") +
                                                            result.Name + ": " + result.Detail),
                                     list);
    // The verdict is also kept as data, so it can be read without parsing the text or the colour.
    item->setData(Qt::UserRole, result.Passed);
    item->setForeground(QBrush(ReadableOn(result.Passed ? Qt::darkGreen : Qt::red,
                                          list->palette().color(QPalette::Base), kMarkContrast)));
  }
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
  // The Close button has the reject role, so pressing it emits rejected and not accepted.
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  layout->addWidget(buttons);
  dialog->resize(520, 300);
  dialog->show();
}

}  // namespace vorbel
