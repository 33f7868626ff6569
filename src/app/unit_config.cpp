#include "app/unit_config.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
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
constexpr std::string_view kSearch = "search";

// What the register page shows when no format item is checked, as any unknown value reads.
constexpr std::int32_t kHexAddrFormat = static_cast<std::int32_t>(TNumBase::nbHex);
constexpr std::int32_t kHexValFormat = static_cast<std::int32_t>(TValFormat::vfHex);

constexpr char kCommandSeparator = '\x0C';

// How a key meets the window.
enum class TKeyKind {
  kkText,        // the control's text
  kkAddress,     // AddrComboBox's text; on reading, an entry of its list equal to it is selected
  kkHistory,     // the console's history, DialogEdit's list, in the form of EncodeCommands
  kkNumber,      // a field showing an integer, read into it in decimal
  kkItemIndex,   // the selected item of a list
  kkChecked,     // a check box, "1" or "0"
  kkBase,        // the number base of an entry field (TNumBase)
  kkAddrFormat,  // the checked radio item of the "Адрес" submenu (TNumBase)
  kkValFormat,   // TValFormat: the "Значение" submenu's items and SpeedButton7 to 10
  kkItemChecks,  // the items checked in a check list, their texts joined by ","
  kkWidth,       // the main window's outer size, which is no control
  kkHeight,
};

// When a key is written. Every key is read once, at start-up.
enum class TKeySaved {
  ksOnClose,          // SaveSettings
  ksLinkOpened,       // SaveLastLink
  ksHistoryChanged,   // SaveCommands
  ksTimeOutChanged,   // SaveTimeOut
  ksAttemptsChanged,  // SaveMaxAttempts
};

struct TSettingKey {
  std::string_view Section;
  std::string_view Name;
  std::optional<TControl> Control;  // none for the window's size
  TKeyKind Kind;
  TKeySaved Saved;
  std::int32_t Designed = 0;  // kkNumber: the value of a field that shows no number
};

using C = TControl;
using K = TKeyKind;
using S = TKeySaved;

// Every key of the settings file. Loading reads them in this order, and each save writes its
// keys in it, so a new file holds them in this order too. Setting a control runs its change
// handling (TimeOutEdit and AttemptsEdit store their keys back). "DevFrmt" comes before "CRC" and
// "ASCII", and "Cycle" before "File", as the closing writes them; reading them in that order
// changes nothing, since the change handling of none of these controls looks at another.
constexpr std::array kSettingKeys{
    TSettingKey{kMain, "LastAddr", C::AddrComboBox, K::kkAddress, S::ksLinkOpened},
    TSettingKey{kMain, "LastDev", C::DeviceEdit, K::kkText, S::ksLinkOpened},
    TSettingKey{kMain, "Cmnds", C::DialogEdit, K::kkHistory, S::ksHistoryChanged},
    TSettingKey{kMain, "TimeOut", C::TimeOutEdit, K::kkNumber, S::ksTimeOutChanged, 300},
    TSettingKey{kMain, "MaxAttempts", C::AttemptsEdit, K::kkNumber, S::ksAttemptsChanged, 5},
    TSettingKey{kMain, "Width", std::nullopt, K::kkWidth, S::ksOnClose},
    TSettingKey{kMain, "Height", std::nullopt, K::kkHeight, S::ksOnClose},
    TSettingKey{kMain, "Speed", C::SpeedBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kMain, "Parity", C::ParityBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kMain, "pingFnc", C::PingFncBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kMain, "DevFrmt", C::DeviceEdit, K::kkBase, S::ksOnClose},
    TSettingKey{kMain, "CRC", C::CRCCheckBox, K::kkChecked, S::ksOnClose},
    TSettingKey{kMain, "ASCII", C::asciiCheckBox, K::kkChecked, S::ksOnClose},
    // The host link's framing and its requests in flight (0: the framing's own number).
    TSettingKey{kMain, "Framing", C::FramingBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kMain, "InFlight", C::InFlightEdit, K::kkNumber, S::ksOnClose, 0},
    // Modbus/TCP Security: on or off, and the PEM files.
    TSettingKey{kMain, "Tls", C::TlsCheckBox, K::kkChecked, S::ksOnClose},
    TSettingKey{kMain, "TlsCa", C::TlsCaEdit, K::kkText, S::ksOnClose},
    TSettingKey{kMain, "TlsCert", C::TlsCertEdit, K::kkText, S::ksOnClose},
    TSettingKey{kMain, "TlsKey", C::TlsKeyEdit, K::kkText, S::ksOnClose},
    // The serial line beyond the designed bar: data bits, stop bits, an adapter's echo.
    TSettingKey{kMain, "DataBits", C::DataBitsBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kMain, "StopBits", C::StopBitsBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kMain, "Echo", C::EchoCheckBox, K::kkChecked, S::ksOnClose},
    // The register page as the tab on view shows it; the register monitor takes these fields
    // into that tab once they are read (LoadSettings).
    TSettingKey{kReg, "frmtAddr", C::N7, K::kkAddrFormat, S::ksOnClose},
    TSettingKey{kReg, "frmtVal", C::N8, K::kkValFormat, S::ksOnClose},
    TSettingKey{kReg, "Addr", C::AddrEdit, K::kkText, S::ksOnClose},
    TSettingKey{kReg, "Cnt", C::CntEdit, K::kkText, S::ksOnClose},
    TSettingKey{kReg, "AddrFrmt", C::AddrEdit, K::kkBase, S::ksOnClose},
    TSettingKey{kReg, "CntFrmt", C::CntEdit, K::kkBase, S::ksOnClose},
    TSettingKey{kReg, "Func", C::FuncBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kReg, "Cycle", C::Edit1, K::kkText, S::ksOnClose},
    TSettingKey{kReg, "File", C::Reg1FileEdit, K::kkText, S::ksOnClose},
    // Beyond the designed formats, read after them: the value over registers (the place in
    // AllWideFormats, 0 for the designed formats), the address notation, one item per cell.
    TSettingKey{kReg, "WideFrmt", C::WideFormatBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kReg, "AddrNote", C::AddrNoteBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kReg, "ItemBits", C::ItemBitsBox, K::kkChecked, S::ksOnClose},
    // The configurator page; the number bases of its fields are not kept.
    TSettingKey{kConfigurator, "ConfigFileEdit1", C::ConfigFileEdit1, K::kkText, S::ksOnClose},
    TSettingKey{kConfigurator, "ConfigFileEdit2", C::ConfigFileEdit2, K::kkText, S::ksOnClose},
    TSettingKey{kConfigurator, "Func", C::ConfigFuncBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kConfigurator, "Addr", C::ConfigAddrEdit, K::kkText, S::ksOnClose},
    TSettingKey{kConfigurator, "Cnt", C::ConfigCntEdit, K::kkText, S::ksOnClose},
    // The "Поиск" page beyond the designed range: the identification, the choices of the
    // settings detection and the register-range scan.
    TSettingKey{kSearch, "IdentLevel", C::IdentLevelBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kSearch, "IdentFound", C::SearchIdentCheckBox, K::kkChecked, S::ksOnClose},
    TSettingKey{kSearch, "DetectSpeeds", C::DetectSpeedList, K::kkItemChecks, S::ksOnClose},
    TSettingKey{kSearch, "DetectParities", C::DetectParityList, K::kkItemChecks, S::ksOnClose},
    TSettingKey{kSearch, "ScanFunc", C::ScanFuncBox, K::kkItemIndex, S::ksOnClose},
    TSettingKey{kSearch, "ScanFrom", C::ScanFromEdit, K::kkText, S::ksOnClose},
    TSettingKey{kSearch, "ScanTo", C::ScanToEdit, K::kkText, S::ksOnClose},
};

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

// An item's text without the blanks that right-align it ("  9600"), in upper case, as the
// stored list compares it.
std::string ItemKey(std::string_view item) {
  const std::size_t first = item.find_first_not_of(' ');
  const std::size_t last = item.find_last_not_of(' ');
  std::string key(first == std::string_view::npos ? "" : item.substr(first, last - first + 1));
  for (char& c : key)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

std::string CheckedItemsText(const IMainView& view, TControl control) {
  const std::vector<std::string> items = view.Items(control);
  const std::vector<bool> checks = view.ItemChecks(control);
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i >= checks.size() || !checks[i]) continue;
    if (!text.empty()) text += ',';
    text += ItemKey(items[i]);
  }
  return text;
}

// Each item is checked when the stored list names it; an item that the list does not name, an
// entry that names no item, is unchecked or ignored.
void LoadCheckedItems(const std::string& text, IMainView& view, TControl control) {
  std::vector<std::string> stored;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    stored.push_back(ItemKey(std::string_view(text).substr(start, comma - start)));
    start = comma + 1;
  }
  const std::vector<std::string> items = view.Items(control);
  std::vector<bool> checks(items.size(), false);
  for (std::size_t i = 0; i < items.size(); ++i)
    checks[i] = std::find(stored.begin(), stored.end(), ItemKey(items[i])) != stored.end();
  view.SetItemChecks(control, checks);
}

void LoadAddress(const std::string& text, IMainView& view, TControl control) {
  view.SetText(control, text);
  const std::vector<std::string> items = view.Items(control);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) {
      view.SetItemIndex(control, static_cast<int>(i));
      break;
    }
  }
}

// A missing key, or a value that is not a number, reads as what the control shows, except for
// the display formats (hexadecimal); an index outside its list selects nothing.
void LoadKey(const TSettingKey& key, const TIniFile& ini, IMainView& view, TWindowSize& size) {
  const auto text = [&](const std::string& shown) {
    return ini.ReadString(key.Section, key.Name, shown);
  };
  const auto integer = [&](std::int32_t shown) {
    return ini.ReadInteger(key.Section, key.Name, shown);
  };
  switch (key.Kind) {
    case K::kkText:
      view.SetText(*key.Control, text(view.Text(*key.Control)));
      break;
    case K::kkAddress:
      LoadAddress(text(view.Text(*key.Control)), view, *key.Control);
      break;
    case K::kkHistory:
      if (ini.ValueExists(key.Section, key.Name)) {
        view.SetItems(*key.Control, DecodeCommands(text({})));
      }
      break;
    case K::kkNumber: {
      const std::int32_t shown = ReadInt(view.Text(*key.Control)).value_or(key.Designed);
      view.SetText(*key.Control, std::to_string(integer(shown)));
      break;
    }
    case K::kkItemIndex: {
      const std::int32_t index = integer(view.ItemIndex(*key.Control));
      const bool inRange =
          index >= 0 && static_cast<std::size_t>(index) < view.Items(*key.Control).size();
      view.SetItemIndex(*key.Control, inRange ? index : -1);
      break;
    }
    case K::kkChecked:
      view.SetChecked(*key.Control, integer(view.Checked(*key.Control) ? 1 : 0) != 0);
      break;
    case K::kkBase: {
      // A stored base outside binary, decimal and hexadecimal would make the field unreadable,
      // so it counts as no number at all and the field keeps its base.
      const std::int32_t base = integer(static_cast<std::int32_t>(view.Base(*key.Control)));
      if (base >= static_cast<std::int32_t>(TNumBase::nbBin) &&
          base <= static_cast<std::int32_t>(TNumBase::nbHex)) {
        view.SetBase(*key.Control, static_cast<TNumBase>(base));
      }
      break;
    }
    // Without a stored format the tab shows hexadecimal addresses and hex values, like an added
    // tab, whatever the designed items say.
    case K::kkAddrFormat:
      view.SetChecked(FormatControl(kAddrFormatItems, integer(kHexAddrFormat)), true);
      break;
    case K::kkValFormat: {
      const std::int32_t format = integer(kHexValFormat);
      view.SetChecked(FormatControl(kValueFormatItems, format), true);
      view.SetChecked(FormatControl(kValueFormatButtons, format), true);
      break;
    }
    case K::kkItemChecks:
      if (ini.ValueExists(key.Section, key.Name)) LoadCheckedItems(text({}), view, *key.Control);
      break;
    case K::kkWidth:
      size.Width = integer(size.Width);
      break;
    case K::kkHeight:
      size.Height = integer(size.Height);
      break;
  }
}

// The value of a key as the window shows it: texts as the fields show them, the rest as
// integers. The value format is the one of the buttons, which every tab shows.
std::string WindowValue(const TSettingKey& key, const IMainView& view, const TWindowSize& size) {
  switch (key.Kind) {
    case K::kkText:
    case K::kkAddress:
    case K::kkNumber:
      return view.Text(*key.Control);
    case K::kkHistory:
      return EncodeCommands(view.Items(*key.Control));
    case K::kkItemIndex:
      return std::to_string(view.ItemIndex(*key.Control));
    case K::kkChecked:
      return view.Checked(*key.Control) ? "1" : "0";
    case K::kkBase:
      return std::to_string(static_cast<std::int32_t>(view.Base(*key.Control)));
    case K::kkAddrFormat:
      return std::to_string(CheckedOneOf(view, kAddrFormatItems).value_or(kHexAddrFormat));
    case K::kkValFormat:
      return std::to_string(CheckedOneOf(view, kValueFormatButtons).value_or(kHexValFormat));
    case K::kkItemChecks:
      return CheckedItemsText(view, *key.Control);
    case K::kkWidth:
      return std::to_string(size.Width);
    case K::kkHeight:
      return std::to_string(size.Height);
  }
  return {};
}

// Writes the keys saved at that moment, each with its value, and stores the file whole. Nothing
// is stored when the file exists but cannot be read, since storing would lose what it holds.
TFileStatus StoreKeys(const std::string& fileName, TKeySaved when,
                      const std::function<std::string(const TSettingKey&)>& value) {
  TIniFile ini;
  if (TFileStatus loaded = ini.Load(fileName); !loaded) return loaded;
  for (const TSettingKey& key : kSettingKeys) {
    if (key.Saved == when && !ini.WriteString(key.Section, key.Name, value(key))) {
      return TFileStatus(std::errc::invalid_argument);  // a name no ini line can hold
    }
  }
  if (ini.Modified()) {
    // The user's settings folder may not exist yet; a failure shows in UpdateFile.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(fileName).parent_path(), ignored);
  }
  return ini.UpdateFile();
}

// A text that does not read as an integer changes nothing and fails with EINVAL.
TFileStatus SaveInteger(const std::string& fileName, TKeySaved when, const std::string& text,
                        std::atomic<std::int32_t>& setting) {
  const std::optional<std::int32_t> value = ReadInt(text);
  if (!value) return TFileStatus(std::errc::invalid_argument);
  setting = *value;
  return StoreKeys(fileName, when, [&](const TSettingKey&) { return std::to_string(*value); });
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

TFileStatus LoadSettings(const std::string& fileName, IMainView& view, TWindowSize& size,
                         const std::function<void()>& storeRegisterControls) {
  // The start of a run: what a killed write of an earlier run left beside the file goes now.
  RemoveStaleTemporaries(fileName);
  TIniFile ini;
  if (TFileStatus loaded = ini.Load(fileName); !loaded) return loaded;
  for (std::size_t i = 0; i < kSettingKeys.size(); ++i) {
    LoadKey(kSettingKeys[i], ini, view, size);
    // After the last key of the register page, so that the register monitor takes its numbers
    // in the number bases just restored.
    const bool registerPageRead =
        kSettingKeys[i].Section == kReg &&
        (i + 1 == kSettingKeys.size() || kSettingKeys[i + 1].Section != kReg);
    if (registerPageRead && storeRegisterControls) storeRegisterControls();
  }
  return {};
}

TFileStatus SaveSettings(const std::string& fileName, const IMainView& view,
                         const TWindowSize& size) {
  return StoreKeys(fileName, TKeySaved::ksOnClose,
                   [&](const TSettingKey& key) { return WindowValue(key, view, size); });
}

TFileStatus SaveTimeOut(const std::string& fileName, const std::string& text, TTiming& timing) {
  return SaveInteger(fileName, TKeySaved::ksTimeOutChanged, text, timing.TimeOut);
}

TFileStatus SaveMaxAttempts(const std::string& fileName, const std::string& text, TTiming& timing) {
  return SaveInteger(fileName, TKeySaved::ksAttemptsChanged, text, timing.MaxAttempts);
}

TFileStatus SaveCommands(const std::string& fileName, const std::vector<std::string>& history) {
  return StoreKeys(fileName, TKeySaved::ksHistoryChanged,
                   [&](const TSettingKey&) { return EncodeCommands(history); });
}

TFileStatus SaveLastLink(const std::string& fileName, const IMainView& view) {
  return StoreKeys(fileName, TKeySaved::ksLinkOpened,
                   [&](const TSettingKey& key) { return WindowValue(key, view, TWindowSize{}); });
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
