/*
 * Holds the current project in memory and moves it between a file, the main window and the
 * register page. Opening parses a file and applies it to the form and view; saving gathers their
 * state back into a project and writes that. While the document lives, the register page asks it
 * through a callback how a register write looks in terms of the project's map. The map can also be
 * exchanged alone as CSV, and the project's checks run as a batch over the form's queue.
 */
#include "app/project_document.h"

#include <algorithm>

#include "app/project_window.h"
#include "engine/unit_numbers.h"
#include "files/unit_ini.h"
#include "files/unit_text_file.h"
#include "project/register_map_csv.h"

namespace vorbel {
namespace {

constexpr const char* kSection = "project";

// Slots are numbered from 1 in the file: index 0 is "recent1".
std::string RecentKey(std::size_t index) {
  return "recent" + std::to_string(index + 1);
}

}  // namespace

TProjectDocument::TProjectDocument(TMainForm& form, IMainView& view, const IClock& clock,
                                   std::string settingsFileName)
    : FForm(form), FView(view), FClock(clock), FSettingsFileName(std::move(settingsFileName)) {
  // The callback holds this document's address, so the destructor has to take it back.
  FForm.RegisterPage().MapWrite = [this](std::uint8_t function, std::uint16_t address,
                                         const TRegArray& values) {
    return MapWrite(function, address, values);
  };
}

TProjectDocument::~TProjectDocument() {
  FForm.RegisterPage().MapWrite = nullptr;
}

// Nothing is returned for an unmapped register or a writable string. A read-only one comes back
// with just its flag set, strings included, because that test comes first.
std::optional<TMappedWrite> TProjectDocument::MapWrite(std::uint8_t function, std::uint16_t address,
                                                       const TRegArray& values) const {
  const TRegisterInfo* found = FProject.Map.Find(function, address);
  if (found == nullptr) return std::nullopt;
  TMappedWrite write;
  write.ReadOnly = !found->Writable;
  if (write.ReadOnly) return write;
  // A string is typed in the tab's own string format.
  if (IsString(found->Type.Wide.Kind)) return std::nullopt;
  write.Head = found->ValueHead(address);
  write.Caption = found->Name + (found->Unit.empty() ? "" : ", " + found->Unit);
  // Collected in ascending address order from the head, whatever the order of the entries: a
  // two-register value headed at 100 takes 100, then 101. A register absent from the entries is
  // skipped.
  std::vector<std::uint16_t> registers;
  for (std::size_t i = 0; i < found->RegistersPerValue(); ++i) {
    const auto wanted = static_cast<std::uint16_t>(write.Head + i);
    for (const TRegEntry& entry : values) {
      if (entry.Addr == wanted) registers.push_back(entry.Value);
    }
  }
  if (const std::optional<double> scaled = ScaledValue(*found, registers))
    write.Text = NumberText(*scaled);
  // The closure gets a copy, since opening a project or importing a map replaces the map that the
  // pointer leads into.
  const TRegisterInfo info = *found;
  write.Registers = [info](const std::string& text) -> std::optional<std::vector<std::uint16_t>> {
    const std::optional<double> value = NumberOfText(text);
    if (!value) return std::nullopt;
    return RawOfScaled(info, *value);
  };
  return write;
}

// The current project, file name and recent list change only after both reading and parsing have
// succeeded.
bool TProjectDocument::Open(const std::string& fileName) {
  std::string text;
  if (const TFileStatus read = ReadWholeFile(fileName, text); !read) {
    FView.ShowError(fileName + ": " + read.ReasonText());
    return false;
  }
  TProjectReading reading = ParseProject(text);
  if (const auto* error = std::get_if<TProjectError>(&reading)) {
    FView.ShowError(fileName + ":" + std::to_string(error->Line) + ": " + error->Text);
    return false;
  }
  FProject = std::get<TProject>(std::move(reading));
  FFileName = fileName;
  ApplyProject(FForm, FView, FProject);
  RememberRecent(fileName);
  return true;
}

bool TProjectDocument::Save() {
  return SaveAs(FFileName);
}

bool TProjectDocument::SaveAs(const std::string& fileName) {
  if (fileName.empty()) return false;
  // The gathered state becomes the current project only once it is written, so a failed save
  // leaves the project and its name as they were.
  const TProject project = GatherProject(FForm, FView, FProject);
  if (const TFileStatus written = ReplaceFile(fileName, ProjectText(project)); !written) {
    FView.ShowError(fileName + ": " + written.ReasonText());
    return false;
  }
  FProject = project;
  FFileName = fileName;
  RememberRecent(fileName);
  return true;
}

bool TProjectDocument::ExportMap(const std::string& fileName) {
  if (const TFileStatus written = ReplaceFile(fileName, MapCsvText(FProject.Map)); !written) {
    FView.ShowError(fileName + ": " + written.ReasonText());
    return false;
  }
  return true;
}

bool TProjectDocument::ImportMap(const std::string& fileName) {
  std::string text;
  if (const TFileStatus read = ReadWholeFile(fileName, text); !read) {
    FView.ShowError(fileName + ": " + read.ReasonText());
    return false;
  }
  TMapReading reading = ParseMapCsv(text);
  if (const auto* error = std::get_if<TProjectError>(&reading)) {
    FView.ShowError(fileName + ":" + std::to_string(error->Line) + ": " + error->Text);
    return false;
  }
  // The whole map is replaced, not merged; the project's own file stays as it is until the next
  // save.
  FProject.Map = std::get<TRegisterMap>(std::move(reading));
  return true;
}

std::vector<std::string> TProjectDocument::Recent() const {
  TIniFile ini;
  std::vector<std::string> recent;
  if (!ini.Load(FSettingsFileName)) return recent;
  for (std::size_t i = 0; i < kRecentProjects; ++i) {
    const std::string name = ini.ReadString(kSection, RecentKey(i), "");
    // Blank slots are skipped, so the list has no gaps.
    if (!name.empty()) recent.push_back(name);
  }
  return recent;
}

// Settings errors are silent, as every other of the settings file.
void TProjectDocument::RememberRecent(const std::string& fileName) {
  std::vector<std::string> recent = Recent();
  // Removing the name before inserting it moves a known project to the front without a duplicate:
  // A, B, C with B opened becomes B, A, C.
  recent.erase(std::remove(recent.begin(), recent.end(), fileName), recent.end());
  recent.insert(recent.begin(), fileName);
  recent.resize(std::min(recent.size(), kRecentProjects));
  TIniFile ini;
  if (!ini.Load(FSettingsFileName)) return;
  // Slots past the end are written blank, so that no old name remains in them.
  for (std::size_t i = 0; i < kRecentProjects; ++i)
    ini.WriteString(kSection, RecentKey(i), i < recent.size() ? recent[i] : "");
  (void)ini.UpdateFile();
}

bool TProjectDocument::RunChecks(std::function<void(const std::vector<TCheckResult>&)> done) {
  // On refusal the completion callback is never called.
  if (!FForm.Online() || ChecksRunning() || FProject.Checks.empty()) return false;
  FPlan = PlanChecks(FProject);
  FBatch = std::make_unique<TQueBatch>(FForm.Que(), FClock);
  // Set before the start, so that the end of the batch always finds its handler.
  FBatch->OnDone = [this, done = std::move(done)] {
    done(JudgeChecks(FProject, FPlan, FBatch->Outcomes()));
  };
  // The form keeps this text in hexadecimal whatever base the field shows.
  const auto device = TextToByte(FForm.DeviceAddrHex(), TNumBase::nbHex);
  FBatch->Start(FPlan.Exchanges, device ? device->Byte : TBytes{0});
  return true;
}

}  // namespace vorbel
