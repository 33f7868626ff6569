#include "app/unit_config.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/unit_numbers.h"
#include "files/unit_ini.h"
#include "files/unit_text_file.h"
#include "view/format_groups.h"

namespace vorbel {
namespace {

constexpr std::string_view kMain = "main";
constexpr std::string_view kReg = "Reg1";
constexpr std::string_view kConfigurator = "cfgr";

constexpr std::int32_t kDesignedTimeOut = 300;
constexpr std::int32_t kDesignedAttempts = 5;

// What the register page shows when no format item is checked, as any unknown value reads.
constexpr std::int32_t kHexAddrFormat = static_cast<std::int32_t>(TNumBase::nbHex);
constexpr std::int32_t kHexValFormat = static_cast<std::int32_t>(TValFormat::vfHex);

constexpr char kCommandSeparator = '\x0C';

// Root may write into any folder; a folder without any write bit still counts as read-only for
// root, as a read-only settings file does.
bool FolderWritable(const std::string& folder) {
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         (info.st_mode & 0222) != 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The control of a format number; a number outside the list names the last one (hexadecimal).
template <std::size_t N>
TControl FormatControl(const std::array<TControl, N>& controls, std::int32_t value) {
  return value >= 0 && static_cast<std::size_t>(value) < N
             ? controls[static_cast<std::size_t>(value)]
             : controls[N - 1];
}

void LoadText(const TIniFile& ini, std::string_view section, std::string_view key, IMainView& view,
              TControl control) {
  view.SetText(control, ini.ReadString(section, key, view.Text(control)));
}

void LoadItemIndex(const TIniFile& ini, std::string_view section, std::string_view key,
                   IMainView& view, TControl control) {
  const std::int32_t index = ini.ReadInteger(section, key, view.ItemIndex(control));
  const bool inRange = index >= 0 && static_cast<std::size_t>(index) < view.Items(control).size();
  view.SetItemIndex(control, inRange ? index : -1);
}

void LoadChecked(const TIniFile& ini, std::string_view section, std::string_view key,
                 IMainView& view, TControl control) {
  view.SetChecked(control, ini.ReadBool(section, key, view.Checked(control)));
}

// A stored base outside binary, decimal and hexadecimal would make the field unreadable, so it
// counts as no number at all and the field keeps its base.
void LoadBase(const TIniFile& ini, std::string_view section, std::string_view key, IMainView& view,
              TControl control) {
  const std::int32_t base =
      ini.ReadInteger(section, key, static_cast<std::int32_t>(view.Base(control)));
  if (base >= static_cast<std::int32_t>(TNumBase::nbBin) &&
      base <= static_cast<std::int32_t>(TNumBase::nbHex)) {
    view.SetBase(control, static_cast<TNumBase>(base));
  }
}

void LoadInteger(const TIniFile& ini, std::string_view key, std::int32_t designed, IMainView& view,
                 TControl control) {
  const std::int32_t shown = ReadInt(view.Text(control)).value_or(designed);
  view.SetText(control, std::to_string(ini.ReadInteger(kMain, key, shown)));
}

void LoadLastAddr(const TIniFile& ini, IMainView& view) {
  const std::string text = ini.ReadString(kMain, "LastAddr", view.Text(TControl::AddrComboBox));
  view.SetText(TControl::AddrComboBox, text);
  const std::vector<std::string> items = view.Items(TControl::AddrComboBox);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) {
      view.SetItemIndex(TControl::AddrComboBox, static_cast<int>(i));
      break;
    }
  }
}

void LoadMain(const TIniFile& ini, IMainView& view, TWindowSize& size) {
  LoadLastAddr(ini, view);
  LoadText(ini, kMain, "LastDev", view, TControl::DeviceEdit);
  if (ini.ValueExists(kMain, "Cmnds")) {
    view.SetItems(TControl::DialogEdit, DecodeCommands(ini.ReadString(kMain, "Cmnds", {})));
  }
  LoadInteger(ini, "TimeOut", kDesignedTimeOut, view, TControl::TimeOutEdit);
  LoadInteger(ini, "MaxAttempts", kDesignedAttempts, view, TControl::AttemptsEdit);
  size.Width = ini.ReadInteger(kMain, "Width", size.Width);
  size.Height = ini.ReadInteger(kMain, "Height", size.Height);
  LoadItemIndex(ini, kMain, "Speed", view, TControl::SpeedBox);
  LoadItemIndex(ini, kMain, "Parity", view, TControl::ParityBox);
  LoadItemIndex(ini, kMain, "pingFnc", view, TControl::PingFncBox);
  LoadChecked(ini, kMain, "CRC", view, TControl::CRCCheckBox);
  LoadChecked(ini, kMain, "ASCII", view, TControl::asciiCheckBox);
  LoadBase(ini, kMain, "DevFrmt", view, TControl::DeviceEdit);
}

void LoadRegisterPage(const TIniFile& ini, IMainView& view) {
  // Without a stored format the tab shows hexadecimal addresses and hex values, like an added
  // tab, whatever the designed items say.
  const std::int32_t addrFormat = ini.ReadInteger(kReg, "frmtAddr", kHexAddrFormat);
  view.SetChecked(FormatControl(kAddrFormatItems, addrFormat), true);
  const std::int32_t valFormat = ini.ReadInteger(kReg, "frmtVal", kHexValFormat);
  view.SetChecked(FormatControl(kValueFormatItems, valFormat), true);
  view.SetChecked(FormatControl(kValueFormatButtons, valFormat), true);
  LoadText(ini, kReg, "Addr", view, TControl::AddrEdit);
  LoadText(ini, kReg, "Cnt", view, TControl::CntEdit);
  LoadBase(ini, kReg, "AddrFrmt", view, TControl::AddrEdit);
  LoadBase(ini, kReg, "CntFrmt", view, TControl::CntEdit);
  LoadItemIndex(ini, kReg, "Func", view, TControl::FuncBox);
  LoadText(ini, kReg, "File", view, TControl::Reg1FileEdit);
  LoadText(ini, kReg, "Cycle", view, TControl::Edit1);
}

void LoadConfiguratorPage(const TIniFile& ini, IMainView& view) {
  LoadText(ini, kConfigurator, "ConfigFileEdit1", view, TControl::ConfigFileEdit1);
  LoadText(ini, kConfigurator, "ConfigFileEdit2", view, TControl::ConfigFileEdit2);
  LoadItemIndex(ini, kConfigurator, "Func", view, TControl::ConfigFuncBox);
  LoadText(ini, kConfigurator, "Addr", view, TControl::ConfigAddrEdit);
  LoadText(ini, kConfigurator, "Cnt", view, TControl::ConfigCntEdit);
}

// Reads the file, lets write change it, and stores it whole; nothing is stored when the file
// exists but cannot be read, since storing would lose what it holds.
bool UpdateSettings(const std::string& fileName, const std::function<bool(TIniFile&)>& write) {
  TIniFile ini;
  if (!ini.Load(fileName) || !write(ini)) return false;
  if (ini.Modified()) {
    // The user's settings folder may not exist yet; a failure shows in UpdateFile.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ignored);
  }
  return ini.UpdateFile();
}

bool SaveInteger(const std::string& fileName, std::string_view key, const std::string& text,
                 std::atomic<std::int32_t>& setting) {
  const std::optional<std::int32_t> value = ReadInt(text);
  if (!value) return false;
  setting = *value;
  return UpdateSettings(fileName,
                        [&](TIniFile& ini) { return ini.WriteInteger(kMain, key, *value); });
}

bool NeedsQuotes(std::string_view entry) {
  if (entry.empty()) return true;
  for (const char c : entry) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == '"') return true;
  }
  return false;
}

bool IsSpaceOrControl(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

}  // namespace

std::string ProgramFolder(std::string_view programPath) {
  const std::size_t slash = programPath.rfind('/');
  if (slash == std::string_view::npos) return "./";
  return std::string(programPath.substr(0, slash + 1));
}

std::string UserSettingsFolder() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as its convention asks.
  if (configHome != nullptr && configHome[0] == '/') return WithSlash(configHome) + "vorbel/";
  std::string home;
  if (const char* variable = std::getenv("HOME"); variable != nullptr && variable[0] != '\0') {
    home = variable;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) {
    home = entry->pw_dir;
  }
  if (home.empty()) return {};
  return WithSlash(home) + ".config/vorbel/";
}

std::string SettingsFileName(std::string_view programPath, std::string_view userFolder) {
  const std::string folder = ProgramFolder(programPath);
  const std::size_t slash = programPath.rfind('/');
  std::string name(slash == std::string_view::npos ? programPath : programPath.substr(slash + 1));
  // Only a dot after the first character starts an extension (".vorbel" has none).
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    name.erase(dot);
  }
  name += ".ini";
  if (userFolder.empty() || FolderWritable(folder)) return folder + name;
  return WithSlash(std::string(userFolder)) + name;
}

void LoadSettings(const std::string& fileName, IMainView& view, TWindowSize& size,
                  const std::function<void()>& storeRegisterControls) {
  // The start of a run: what a killed write of an earlier run left beside the file goes now.
  RemoveStaleTemporaries(fileName);
  TIniFile ini;
  if (!ini.Load(fileName)) return;
  LoadMain(ini, view, size);
  LoadRegisterPage(ini, view);
  if (storeRegisterControls) storeRegisterControls();
  LoadConfiguratorPage(ini, view);
}

bool SaveSettings(const std::string& fileName, const IMainView& view, const TWindowSize& size) {
  return UpdateSettings(fileName, [&](TIniFile& ini) {
    const auto integer = [&](std::string_view section, std::string_view key, std::int32_t value) {
      return ini.WriteInteger(section, key, value);
    };
    const auto text = [&](std::string_view section, std::string_view key, TControl control) {
      return ini.WriteString(section, key, view.Text(control));
    };
    const auto base = [&](std::string_view section, std::string_view key, TControl control) {
      return integer(section, key, static_cast<std::int32_t>(view.Base(control)));
    };
    return integer(kMain, "Width", size.Width) && integer(kMain, "Height", size.Height) &&
           integer(kMain, "Speed", view.ItemIndex(TControl::SpeedBox)) &&
           integer(kMain, "Parity", view.ItemIndex(TControl::ParityBox)) &&
           integer(kMain, "pingFnc", view.ItemIndex(TControl::PingFncBox)) &&
           base(kMain, "DevFrmt", TControl::DeviceEdit) &&
           ini.WriteBool(kMain, "CRC", view.Checked(TControl::CRCCheckBox)) &&
           ini.WriteBool(kMain, "ASCII", view.Checked(TControl::asciiCheckBox)) &&
           integer(kReg, "frmtAddr",
                   CheckedOneOf(view, kAddrFormatItems).value_or(kHexAddrFormat)) &&
           integer(kReg, "frmtVal",
                   CheckedOneOf(view, kValueFormatButtons).value_or(kHexValFormat)) &&
           text(kReg, "Addr", TControl::AddrEdit) && text(kReg, "Cnt", TControl::CntEdit) &&
           base(kReg, "AddrFrmt", TControl::AddrEdit) && base(kReg, "CntFrmt", TControl::CntEdit) &&
           integer(kReg, "Func", view.ItemIndex(TControl::FuncBox)) &&
           text(kReg, "Cycle", TControl::Edit1) && text(kReg, "File", TControl::Reg1FileEdit) &&
           text(kConfigurator, "ConfigFileEdit1", TControl::ConfigFileEdit1) &&
           text(kConfigurator, "ConfigFileEdit2", TControl::ConfigFileEdit2) &&
           integer(kConfigurator, "Func", view.ItemIndex(TControl::ConfigFuncBox)) &&
           text(kConfigurator, "Addr", TControl::ConfigAddrEdit) &&
           text(kConfigurator, "Cnt", TControl::ConfigCntEdit);
  });
}

bool SaveTimeOut(const std::string& fileName, const std::string& text, TTiming& timing) {
  return SaveInteger(fileName, "TimeOut", text, timing.TimeOut);
}

bool SaveMaxAttempts(const std::string& fileName, const std::string& text, TTiming& timing) {
  return SaveInteger(fileName, "MaxAttempts", text, timing.MaxAttempts);
}

bool SaveCommands(const std::string& fileName, const std::vector<std::string>& history) {
  return UpdateSettings(fileName, [&](TIniFile& ini) {
    return ini.WriteString(kMain, "Cmnds", EncodeCommands(history));
  });
}

bool SaveLastLink(const std::string& fileName, const IMainView& view) {
  return UpdateSettings(fileName, [&](TIniFile& ini) {
    return ini.WriteString(kMain, "LastAddr", view.Text(TControl::AddrComboBox)) &&
           ini.WriteString(kMain, "LastDev", view.Text(TControl::DeviceEdit));
  });
}

std::string EncodeCommands(const std::vector<std::string>& history) {
  std::string text;
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (i > 0) text += kCommandSeparator;
    const std::string& entry = history[i];
    if (!NeedsQuotes(entry)) {
      text += entry;
      continue;
    }
    text += '"';
    for (const char c : entry) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  return text;
}

std::vector<std::string> DecodeCommands(std::string_view text) {
  std::vector<std::string> history;
  std::size_t pos = 0;
  const auto skipBetween = [&] {
    while (pos < text.size() && IsSpaceOrControl(text[pos]))
      ++pos;
  };
  skipBetween();
  while (pos < text.size()) {
    std::string entry;
    if (text[pos] == '"') {
      // An entry without its closing quote runs to the end of the text.
      for (++pos; pos < text.size(); ++pos) {
        if (text[pos] != '"') {
          entry += text[pos];
        } else if (pos + 1 < text.size() && text[pos + 1] == '"') {
          entry += '"';
          ++pos;
        } else {
          ++pos;
          break;
        }
      }
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && !IsSpaceOrControl(text[pos]))
        ++pos;
      entry = text.substr(start, pos - start);
    }
    history.push_back(std::move(entry));
    skipBetween();
  }
  return history;
}

}  // namespace vorbel
