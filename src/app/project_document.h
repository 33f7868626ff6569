// The project open in the window: the File menu's open, save, save as and recent projects, and
// the checks run on the window's queue. The recent projects are kept in the settings file's
// section "project" (keys recent1 to recent5, the latest first), which the designed settings
// never touch.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "project/project_checks.h"
#include "project/project_file.h"
#include "project/que_batch.h"
#include "view/main_view.h"

namespace vorbel {

inline constexpr std::size_t kRecentProjects = 5;

class TProjectDocument {
 public:
  // Gives the register page the map's say over writes from the grid: a register marked
  // read-only is refused, a mapped one takes a scaled value (TMappedWrite).
  TProjectDocument(TMainForm& form, IMainView& view, const IClock& clock,
                   std::string settingsFileName);
  ~TProjectDocument();
  TProjectDocument(const TProjectDocument&) = delete;
  TProjectDocument& operator=(const TProjectDocument&) = delete;

  // Reads the file and puts its link and tabs into the window; a file that does not read is
  // refused with an error box naming its line, and the open project stays.
  bool Open(const std::string& fileName);
  // Writes the window's project to its file, or to the new name; an error box when it cannot.
  bool Save();
  bool SaveAs(const std::string& fileName);

  // The register map as CSV, and a map read from CSV in place of the project's (saved with the
  // project); an error box names the line of a CSV file that does not read.
  bool ExportMap(const std::string& fileName);
  bool ImportMap(const std::string& fileName);

  const std::string& FileName() const { return FFileName; }
  const TProject& Project() const { return FProject; }
  const TRegisterMap& Map() const { return FProject.Map; }
  std::vector<std::string> Recent() const;

  // Runs the project's checks through the queue; done gets the verdicts once the last request
  // has ended, from within the queue's handling of it. False, and nothing runs, while the link
  // is offline, while checks still run, or when the project has none.
  bool RunChecks(std::function<void(const std::vector<TCheckResult>&)> done);
  bool ChecksRunning() const { return FBatch != nullptr && !FBatch->Done(); }

 private:
  void RememberRecent(const std::string& fileName);
  std::optional<TMappedWrite> MapWrite(std::uint8_t function, std::uint16_t address,
                                       const TRegArray& values) const;

  TMainForm& FForm;
  IMainView& FView;
  const IClock& FClock;
  const std::string FSettingsFileName;
  std::string FFileName;
  TProject FProject;
  TCheckPlan FPlan;
  std::unique_ptr<TQueBatch> FBatch;
};

}  // namespace vorbel
