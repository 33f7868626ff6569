// The project menu of the main window: open, save, save as, the recent projects, and the run of
// the project's checks with a list of their verdicts. It forwards to the logic's
// TProjectDocument and holds no rule of its own.
#pragma once

#include <QObject>
#include <string>
#include <vector>

#include "app/project_document.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vorbel {

class TMainWindow;

class TProjectMenu final : public QObject {
  Q_OBJECT

 public:
  // Puts a menu bar above the window's pages.
  TProjectMenu(TMainWindow& window, TProjectDocument& document);

  void Open();
  void Save();
  void SaveAs();
  void RunChecks();

 private:
  void FillRecent();
  // The file dialog, or the scripted answer of the tests.
  std::optional<std::string> ChooseFile(bool save, const char* filter);
  void ShowResults(const std::vector<TCheckResult>& results);

  TMainWindow& FWindow;
  TProjectDocument& FDocument;
  QMenuBar* FBar = nullptr;
  QMenu* FRecent = nullptr;
};

}  // namespace vorbel
