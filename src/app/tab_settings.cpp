/*
 * Restores the added register tabs from numbered sections of the settings file and writes them
 * back from the records. Loading adds a tab, then sets it through the monitor while it is the
 * active one. At the close ShowDefaultTab comes first: it moves the last edits from the fields
 * into their record and gives the index that SaveAddedTabs stores, and SaveAddedTabs itself does
 * not look at those fields.
 */
#include "app/tab_settings.h"

#include <string_view>

#include "engine/unit_numbers.h"
#include "files/unit_ini.h"

namespace vorbel {
namespace {

constexpr std::string_view kTabs = "RegTabs";

// Index 1, the first added tab, gives "Reg2"; index 0 would give "Reg1", which belongs to the
// Default tab.
std::string TabSection(std::size_t index) {
  return "Reg" + std::to_string(index + 1);
}

// Out-of-range formats read as hexadecimal, as in "Reg1".
TNumBase AddrFormatOf(std::int32_t value) {
  return value >= 0 && value <= 1 ? static_cast<TNumBase>(value) : TNumBase::nbHex;
}

TValFormat ValFormatOf(std::int32_t value) {
  return value >= 0 && value <= 2 ? static_cast<TValFormat>(value) : TValFormat::vfHex;
}

// The active record is the tab just added; its change goes through the monitor's own setters so
// that the caption follows the range.
void LoadTab(const TIniFile& ini, const std::string& section, TQRegsClass& registers,
             IMainView& fields, IRegisterTabsView& tabs) {
  // The fallbacks below come from this record, so a missing key sets the tab to what it already
  // has.
  TQRegInfo& tab = *registers.ActiveRecord();
  const auto integer = [&](std::string_view key, std::int32_t fallback) {
    return ini.ReadInteger(section, key, fallback);
  };
  const auto word = [&](std::string_view key, std::uint16_t fallback) {
    const std::int32_t value = integer(key, fallback);
    // The range is checked before the cast, which would turn 70000 into 4464 instead of keeping
    // the fallback.
    return value >= 0 && value <= 0xFFFF ? static_cast<std::uint16_t>(value) : fallback;
  };
  // The setters take text in the number base of their field, while the file holds decimal: 64 is
  // passed as hexadecimal 40 when the field is hexadecimal.
  registers.SetStartText(FormatWord(word("Addr", tab.StartAddr), fields.Base(TControl::AddrEdit)));
  registers.SetCountText(FormatWord(word("Cnt", tab.Count), fields.Base(TControl::CntEdit)));
  // The file counts functions from 0, so 0 to 3 become functions 1 to 4; another number leaves the
  // tab's function alone.
  if (const std::int32_t index = integer("Func", tab.Func - 1); index >= 0 && index <= 3) {
    registers.SetFunc(static_cast<std::uint8_t>(index + 1));
  }
  registers.SetPeriod(integer("Cycle", tab.Period));
  registers.SetAddrFormat(
      AddrFormatOf(integer("frmtAddr", static_cast<std::int32_t>(tab.AddrFormat))));
  registers.SetValFormat(ValFormatOf(integer("frmtVal", static_cast<std::int32_t>(tab.ValFormat))));
  registers.SetWideFormat(WideFormatOfIndex(integer("WideFrmt", WideFormatIndex(tab.Wide))));
  registers.SetAddrNotation(
      AddrNotationOfIndex(integer("AddrNote", static_cast<std::int32_t>(tab.AddrNotation))));
  registers.SetItemBits(integer("ItemBits", tab.ItemBits ? 1 : 0) != 0);
  tabs.SetFileEditText(tab.Sheet, ini.ReadString(section, "File", tabs.FileEditText(tab.Sheet)));
}

}  // namespace

void LoadAddedTabs(const std::string& fileName, TQRegsClass& registers, IMainView& fields,
                   IRegisterTabsView& tabs) {
  TIniFile ini;
  if (!ini.Load(fileName)) return;
  const std::int32_t added = ini.ReadInteger(kTabs, "Added", 0);
  for (std::int32_t i = 1; i <= added; ++i) {
    const std::string section = TabSection(static_cast<std::size_t>(i));
    if (!ini.SectionExists(section)) break;
    registers.AddTab();
    LoadTab(ini, section, registers, fields, tabs);
  }
  // With no tab added the Default tab is still on view, and its fields keep the texts as "Reg1"
  // gave them; showing it again would write them anew in the fields' own form ("0040" for "40").
  if (registers.Tabs().size() == 1) return;
  const std::int32_t active = ini.ReadInteger(kTabs, "Active", 0);
  const auto& records = registers.Tabs();
  // The stored index may exceed the tabs that were really added: with "Active" 3 but only "Reg2"
  // present there are two records, and the Default tab is shown.
  const std::size_t shown = active > 0 && static_cast<std::size_t>(active) < records.size()
                                ? static_cast<std::size_t>(active)
                                : 0;
  tabs.SetActivePage(records[shown]->Sheet);
  registers.LoadControls();
}

int ShowDefaultTab(TQRegsClass& registers, IRegisterTabsView& tabs) {
  const std::optional<TSheetId> active = tabs.ActivePage();
  const int onView = active ? registers.IndexOfSheet(*active) : 0;
  // With the Default tab on view, or no page active, nothing has to move and the fields are left
  // untouched.
  if (onView <= 0) return 0;
  // The fields are stored before the page changes, as they would otherwise go into the Default
  // tab's record, and loaded after it, so that they show that tab.
  registers.StoreControls();
  tabs.SetActivePage(registers.Tabs().front()->Sheet);
  registers.LoadControls();
  return onView;
}

TFileStatus SaveAddedTabs(const std::string& fileName, const TQRegsClass& registers,
                          const IRegisterTabsView& tabs, int onView) {
  TIniFile ini;
  // The existing file is read first so that its other sections survive the update; if that fails,
  // nothing is written.
  if (TFileStatus loaded = ini.Load(fileName); !loaded) return loaded;
  const auto& records = registers.Tabs();
  // The Default tab is not counted, so the list must hold at least that one record; with it alone,
  // "Added" is 0.
  ini.WriteInteger(kTabs, "Added", static_cast<std::int32_t>(records.size() - 1));
  ini.WriteInteger(kTabs, "Active", onView);
  for (std::size_t i = 1; i < records.size(); ++i) {
    const TQRegInfo& tab = *records[i];
    const std::string section = TabSection(i);
    ini.WriteInteger(section, "frmtAddr", static_cast<std::int32_t>(tab.AddrFormat));
    ini.WriteInteger(section, "frmtVal", static_cast<std::int32_t>(tab.ValFormat));
    ini.WriteInteger(section, "Addr", tab.StartAddr);
    ini.WriteInteger(section, "Cnt", tab.Count);
    ini.WriteInteger(section, "Func", tab.Func - 1);
    ini.WriteInteger(section, "Cycle", tab.Period);
    ini.WriteString(section, "File", tabs.FileEditText(tab.Sheet));
    ini.WriteInteger(section, "WideFrmt", WideFormatIndex(tab.Wide));
    ini.WriteInteger(section, "AddrNote", static_cast<std::int32_t>(tab.AddrNotation));
    ini.WriteInteger(section, "ItemBits", tab.ItemBits ? 1 : 0);
  }
  return ini.UpdateFile();
}

}  // namespace vorbel
