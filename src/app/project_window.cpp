/*
 * Carries link settings and register tabs between the window's controls and a TProject, in both
 * directions. Gathering reads the link controls, has the fields of the tab on view stored into its
 * record, then turns the records into project tabs. Applying types the link, cuts the tabs down to
 * one, then adds and types the project's tabs in turn. The tabs share one set of fields, so both
 * directions depend on which tab is active.
 */
#include "app/project_window.h"

#include <array>
#include <string_view>

#include "engine/address_notation.h"
#include "engine/unit_numbers.h"
#include "links/CommConnect.h"
#include "view/format_groups.h"

namespace vorbel {
namespace {

using C = TControl;

// The place of a name is its TValFormat value, since TabOfRecord and TypeTab cast between the two;
// kAddrFormats pairs with TNumBase and kParities with the entries of ParityBox in the same way.
constexpr std::array<std::string_view, 4> kValueFormats{"bin", "word", "int", "hex"};
constexpr std::array<std::string_view, 3> kAddrFormats{"bin", "dec", "hex"};
constexpr std::array<std::string_view, 5> kParities{"none", "odd", "even", "mark", "space"};

template <std::size_t N>
int IndexOf(const std::array<std::string_view, N>& names, std::string_view name, int fallback) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return fallback;
}

// Starts from a new TProjectLink, so a number that does not read, or a list with nothing selected,
// leaves that setting as it is there.
TProjectLink LinkOfFields(const IMainView& view) {
  TProjectLink link;
  link.Address = view.Text(C::AddrComboBox);
  if (const auto device = TextToByte(view.Text(C::DeviceEdit), view.Base(C::DeviceEdit)))
    link.Device = device->Byte[0];
  const std::vector<std::int32_t> speeds = LineSpeeds();
  const int speed = view.ItemIndex(C::SpeedBox);
  if (speed >= 0 && static_cast<std::size_t>(speed) < speeds.size())
    link.Speed = speeds[static_cast<std::size_t>(speed)];
  const int parity = view.ItemIndex(C::ParityBox);
  if (parity >= 0 && static_cast<std::size_t>(parity) < kParities.size())
    link.Parity = std::string(kParities[static_cast<std::size_t>(parity)]);
  link.Ascii = view.Checked(C::asciiCheckBox);
  link.Crc = view.Checked(C::CRCCheckBox);
  if (const auto timeOut = ReadInt(view.Text(C::TimeOutEdit))) link.TimeOut = *timeOut;
  if (const auto attempts = ReadInt(view.Text(C::AttemptsEdit))) link.Attempts = *attempts;
  return link;
}

void TypeLink(IMainView& view, const TProjectLink& link) {
  if (link.Device) view.SetText(C::DeviceEdit, FormatWord(*link.Device, view.Base(C::DeviceEdit)));
  // A speed that LineSpeeds does not have leaves SpeedBox as it is, while an unknown parity name
  // below selects entry 0, none.
  if (link.Speed) {
    const std::vector<std::int32_t> speeds = LineSpeeds();
    for (std::size_t i = 0; i < speeds.size(); ++i) {
      if (speeds[i] == *link.Speed) view.SetItemIndex(C::SpeedBox, static_cast<int>(i));
    }
  }
  if (link.Parity) view.SetItemIndex(C::ParityBox, IndexOf(kParities, *link.Parity, 0));
  if (link.Crc) view.SetChecked(C::CRCCheckBox, *link.Crc);
  if (link.Ascii) view.SetChecked(C::asciiCheckBox, *link.Ascii);
  if (link.TimeOut) view.SetText(C::TimeOutEdit, std::to_string(*link.TimeOut));
  if (link.Attempts) view.SetText(C::AttemptsEdit, std::to_string(*link.Attempts));
  if (link.Address) view.SetText(C::AddrComboBox, *link.Address);
}

TProjectTab TabOfRecord(const TQRegInfo& record, std::size_t index) {
  TProjectTab tab;
  tab.Name = index == 0 ? "Default" : "Tab " + std::to_string(index + 1);
  tab.Function = record.Func;
  tab.Start = record.StartAddr;
  tab.Count = record.Count;
  tab.Period = record.Period;
  // One name holds either kind of format, and a wide one takes precedence; TypeTab tells them
  // apart by trying WideFormatOfName first.
  tab.Format = record.Wide.Kind != TWideKind::wkNone
                   ? WideFormatName(record.Wide)
                   : std::string(kValueFormats[static_cast<std::size_t>(record.ValFormat) % 4]);
  tab.AddrFormat = std::string(kAddrFormats[static_cast<std::size_t>(record.AddrFormat) % 3]);
  tab.AddrNotation = AddrNotationName(record.AddrNotation);
  tab.ItemBits = record.ItemBits;
  return tab;
}

// The active tab's fields typed and its format items picked, as the CLI's read sets its tab.
void TypeTab(TMainForm& form, IMainView& view, const TProjectTab& tab) {
  TRegisterPage& page = form.RegisterPage();
  // An unknown address format name counts as entry 2, hex; an unknown value format name below
  // counts as entry 1, word.
  const auto addrFormat = static_cast<TNumBase>(IndexOf(kAddrFormats, tab.AddrFormat, 2));
  view.SetChecked(kAddrFormatItems[static_cast<std::size_t>(addrFormat)], true);
  page.Bin2Click(addrFormat);
  const std::optional<TWideFormat> wide = WideFormatOfName(tab.Format);
  if (!wide) {
    const auto valFormat = static_cast<TValFormat>(IndexOf(kValueFormats, tab.Format, 1));
    view.SetChecked(kValueFormatItems[static_cast<std::size_t>(valFormat)], true);
    page.Bin3Click(valFormat);
  }
  // A tab with a designed format gets the index of a default TWideFormat, so that the box does not
  // keep the previous tab's choice.
  view.SetItemIndex(C::WideFormatBox, WideFormatIndex(wide.value_or(TWideFormat{})));
  view.SetItemIndex(
      C::AddrNoteBox,
      static_cast<int>(AddrNotationOfName(tab.AddrNotation).value_or(TAddrNotation::anPlain)));
  view.SetChecked(C::ItemBitsBox, tab.ItemBits);
  view.SetText(C::AddrEdit, FormatWord(tab.Start, view.Base(C::AddrEdit)));
  view.SetText(C::CntEdit, FormatWord(tab.Count, view.Base(C::CntEdit)));
  view.SetItemIndex(C::FuncBox, tab.Function - 1);
  view.SetText(C::Edit1, std::to_string(tab.Period));
}

}  // namespace

TProject GatherProject(TMainForm& form, IMainView& view, const TProject& loaded) {
  TProject project = loaded;
  project.Link = LinkOfFields(view);
  // Edits still in the fields of the tab on view reach its record here; the loop below reads the
  // records and would miss them otherwise.
  form.Registers().StoreControls();
  project.Tabs.clear();
  const auto& records = form.Registers().Tabs();
  for (std::size_t i = 0; i < records.size(); ++i) {
    TProjectTab tab = TabOfRecord(*records[i], i);
    // A name the project gave the tab stays.
    if (i < loaded.Tabs.size()) tab.Name = loaded.Tabs[i].Name;
    project.Tabs.push_back(tab);
  }
  return project;
}

void ApplyProject(TMainForm& form, IMainView& view, const TProject& project) {
  TypeLink(view, project.Link);
  if (project.Tabs.empty()) return;
  TQRegsClass& registers = form.Registers();
  // Removing from the back leaves the first tab for the project's first entry: with five tabs open
  // and three in the project, four go and two are added.
  while (registers.Tabs().size() > 1)
    registers.RemoveTab(registers.Tabs().back()->Sheet);
  for (std::size_t i = 0; i < project.Tabs.size(); ++i) {
    // TypeTab writes to the shared fields, so the new tab has to be the active one before it runs.
    if (i > 0) registers.AddTab();
    TypeTab(form, view, project.Tabs[i]);
  }
}

}  // namespace vorbel
