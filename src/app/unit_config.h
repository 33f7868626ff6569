// The settings file: its name and place, and the operator's choices it keeps between runs (link,
// serial settings, time-out and attempts, console history, window size, register page and
// configurator page). Every routine opens the file, reads or writes, and closes it; a routine
// that meets a file it cannot read or write stops there and returns the reason, which the
// window does not show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/timing.h"
#include "files/file_status.h"
#include "view/main_view.h"

namespace vorbel {

// The folder of the program file with a trailing "/"; "./" for a bare file name.
std::string ProgramFolder(std::string_view programPath);

// Where the settings live when the program's folder cannot be written (an installed program):
// $XDG_CONFIG_HOME/vorbel/, by default ~/.config/vorbel/; empty when neither can be found.
std::string UserSettingsFolder();

// The program's folder, the program file's name without its extension and ".ini" ("vorbel" and
// "Vorbel.exe" give "vorbel.ini" and "Vorbel.ini"). When the program's folder cannot be written,
// the same name in userFolder (with its trailing "/") instead.
std::string SettingsFileName(std::string_view programPath, std::string_view userFolder);

// The outer size of the main window, which the settings keep beside the controls' state.
struct TWindowSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// Reads every key into the controls, in the order of the sections "main", "Reg1", "cfgr" and
// "search".
// A missing key, or a value that is not a number, leaves the control as it is, so the window's
// designed state is the default of every key; an index outside a list selects nothing. Setting
// a control runs its change handling (TimeOutEdit and AttemptsEdit store their keys back).
// storeRegisterControls runs between "Reg1" and "cfgr": the register monitor takes the page's
// fields into its tab on view, now in the number bases just restored. Runs once at start-up,
// and first removes the temporary files that killed writes of the settings left behind. A file
// that exists but cannot be read sets no control.
TFileStatus LoadSettings(const std::string& fileName, IMainView& view, TWindowSize& size,
                         const std::function<void()>& storeRegisterControls);

// The close request: writes every key except "LastAddr", "LastDev", "Cmnds", "TimeOut" and
// "MaxAttempts", which are written when they change.
TFileStatus SaveSettings(const std::string& fileName, const IMainView& view,
                         const TWindowSize& size);

// A change of TimeOutEdit: a text that reads as an integer (decimal, or hexadecimal after "$",
// "x" or "0x") becomes the answer time-out and is stored in decimal; any other text changes
// nothing and fails with EINVAL. The time-out applies even when the file cannot be written.
TFileStatus SaveTimeOut(const std::string& fileName, const std::string& text, TTiming& timing);
// The same for AttemptsEdit and the maximum number of transmissions per request.
TFileStatus SaveMaxAttempts(const std::string& fileName, const std::string& text, TTiming& timing);

// Stores the console's history, newest first, under "Cmnds".
TFileStatus SaveCommands(const std::string& fileName, const std::vector<std::string>& history);

// Before a link is opened: stores the texts of AddrComboBox and DeviceEdit.
TFileStatus SaveLastLink(const std::string& fileName, const IMainView& view);

// The stored form of the history: the entries joined by 0Ch; an entry that is empty or holds
// a blank, a control character or a double quote stands between double quotes, each double
// quote in it doubled.
std::string EncodeCommands(const std::vector<std::string>& history);
// The entries again: a quoted entry runs to its closing quote; outside quotes an entry ends at
// a blank or a control character (0Ch included), and those between entries are skipped.
std::vector<std::string> DecodeCommands(std::string_view text);

}  // namespace vorbel
