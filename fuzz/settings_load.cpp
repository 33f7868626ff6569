// Fuzzes the settings loader: an arbitrary settings file is read into the designed window, whose
// time-out fields store their keys back on every change, as the window's handlers do. Every list
// ends with an index in its range or nothing selected, every number base is one of the three,
// each radio group has one item checked as the file says, and the numbers and the history are
// those the file holds.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/unit_config.h"
#include "engine/timing.h"
#include "files/unit_ini.h"
#include "fuzz_check.h"
#include "support/fake_main_view.h"

namespace {

using namespace vorbel;
using C = TControl;

const std::string& SettingsFile() {
  static const std::string file = fuzz::ScratchFile("vorbel.ini");
  return file;
}

int CheckedOne(const test::FakeMainView& view, const std::vector<C>& group) {
  int checked = -1;
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (!view.Checked(group[i])) continue;
    VORBEL_FUZZ_CHECK(checked < 0);
    checked = static_cast<int>(i);
  }
  VORBEL_FUZZ_CHECK(checked >= 0);
  return checked;
}

// The index of a format item for a stored number: its own, or the last (hexadecimal) for any
// number outside the list.
int FormatIndex(std::int32_t stored, std::size_t items) {
  return stored >= 0 && static_cast<std::size_t>(stored) < items ? stored
                                                                 : static_cast<int>(items) - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& fileName = SettingsFile();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.good()) std::abort();
  }
  TIniFile ini;
  ini.Parse(bytes);

  test::FakeMainView view;
  view.SetDesignedState();
  TTiming timing;
  view.OnChange(C::TimeOutEdit, [&] { SaveTimeOut(fileName, view.Text(C::TimeOutEdit), timing); });
  view.OnChange(C::AttemptsEdit,
                [&] { SaveMaxAttempts(fileName, view.Text(C::AttemptsEdit), timing); });
  TWindowSize windowSize{469, 508};
  int stores = 0;
  LoadSettings(fileName, view, windowSize, [&] { ++stores; });
  VORBEL_FUZZ_CHECK(stores == 1);

  for (const C list : {C::SpeedBox, C::ParityBox, C::PingFncBox, C::FuncBox, C::ConfigFuncBox}) {
    const int index = view.ItemIndex(list);
    VORBEL_FUZZ_CHECK(index >= -1 && index < static_cast<int>(view.Items(list).size()));
  }
  for (const C field :
       {C::DeviceEdit, C::AddrEdit, C::CntEdit, C::ConfigAddrEdit, C::ConfigCntEdit}) {
    const TNumBase base = view.Base(field);
    VORBEL_FUZZ_CHECK(base == TNumBase::nbBin || base == TNumBase::nbDec ||
                      base == TNumBase::nbHex);
  }

  const std::int32_t addrFormat = ini.ReadInteger("Reg1", "frmtAddr", 2);
  const std::int32_t valFormat = ini.ReadInteger("Reg1", "frmtVal", 3);
  VORBEL_FUZZ_CHECK(CheckedOne(view, {C::Bin2, C::Dec2, C::Hex2}) == FormatIndex(addrFormat, 3));
  VORBEL_FUZZ_CHECK(CheckedOne(view, {C::Bin3, C::Dec3, C::Hex3, C::Hex4}) ==
                    FormatIndex(valFormat, 4));
  VORBEL_FUZZ_CHECK(CheckedOne(view, {C::SpeedButton7, C::SpeedButton8, C::SpeedButton9,
                                      C::SpeedButton10}) == FormatIndex(valFormat, 4));

  // The fields show the stored numbers in decimal, and the settings took them.
  const std::int32_t timeOut = ini.ReadInteger("main", "TimeOut", 300);
  const std::int32_t attempts = ini.ReadInteger("main", "MaxAttempts", 5);
  VORBEL_FUZZ_CHECK(view.Text(C::TimeOutEdit) == std::to_string(timeOut));
  VORBEL_FUZZ_CHECK(view.Text(C::AttemptsEdit) == std::to_string(attempts));
  VORBEL_FUZZ_CHECK(timing.TimeOut == timeOut);
  VORBEL_FUZZ_CHECK(timing.MaxAttempts == attempts);
  VORBEL_FUZZ_CHECK(windowSize.Width == ini.ReadInteger("main", "Width", 469));
  VORBEL_FUZZ_CHECK(windowSize.Height == ini.ReadInteger("main", "Height", 508));
  if (ini.ValueExists("main", "Cmnds")) {
    VORBEL_FUZZ_CHECK(view.Items(C::DialogEdit) ==
                      DecodeCommands(ini.ReadString("main", "Cmnds", {})));
  }
  VORBEL_FUZZ_CHECK(view.Text(C::DeviceEdit) == ini.ReadString("main", "LastDev", ""));
  VORBEL_FUZZ_CHECK(view.Text(C::Reg1FileEdit) == ini.ReadString("Reg1", "File", "RegOut.txt"));

  // A changed field stored its key: the file now holds the value the field shows.
  TIniFile stored;
  VORBEL_FUZZ_CHECK(stored.Load(fileName));
  if (timeOut != 300) VORBEL_FUZZ_CHECK(stored.ReadInteger("main", "TimeOut", 300) == timeOut);
  if (attempts != 5) VORBEL_FUZZ_CHECK(stored.ReadInteger("main", "MaxAttempts", 5) == attempts);
  return 0;
}
