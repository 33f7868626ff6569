// The register tabs added by the operator come back at the next start from the settings file,
// in sections after the designed ones; a file without them loads as before.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "main_form_fixture.h"

namespace vorbel::test {
namespace {

using C = TControl;

// A second run of the program on the same settings file.
struct TNextRun {
  explicit TNextRun(const std::string& folder) {
    View.SetDesignedState();
    Form = std::make_unique<TMainForm>(TMainFormSetup{View, Tabs, SetRegForm, Dispatcher, Clock,
                                                      Socket, folder, folder + "vorbel.ini",
                                                      folder + "language.ini"});
    ForwardControlChanges(View, *Form);
    Form->FormShow([](const TTranslation&) {});
  }
  const TQRegInfo& Tab(std::size_t index) const { return *Form->Registers().Tabs().at(index); }

  FakeMainView View;
  vorbel::testing::FakeTabsView Tabs;
  vorbel::testing::FakeSetRegForm SetRegForm;
  TManualDispatcher Dispatcher;
  vorbel::testing::FakeClock Clock;
  TFakeSocket Socket;
  std::unique_ptr<TMainForm> Form;
};

class TabSettingsTest : public MainFormTest {
 protected:
  std::string SettingsFile() const { return Files.Folder() + "vorbel.ini"; }
};

TEST_F(TabSettingsTest, AddedTabsComeBackAtTheNextStart) {
  Form->FormShow([](const TTranslation&) {});
  TQRegsClass& registers = Form->Registers();
  View.SetText(C::AddrEdit, "0020");  // the Default tab, in its hexadecimal field
  registers.AddTab();
  View.SetText(C::AddrEdit, "0100");
  View.SetText(C::CntEdit, "7");
  View.SetItemIndex(C::FuncBox, 3);
  View.SetText(C::Edit1, "1500");
  registers.SetAddrFormat(TNumBase::nbDec);
  registers.SetValFormat(TValFormat::vfInt);
  registers.SetWideFormat(WideFormatOfIndex(2));
  registers.SetAddrNotation(TAddrNotation::anReference);
  Tabs.SetFileEditText(registers.Tabs()[1]->Sheet, "pump log.txt");
  registers.AddTab();
  registers.SetFunc(1);
  registers.SetItemBits(true);
  // The middle tab is on view at the close.
  Tabs.SetActivePage(registers.Tabs()[1]->Sheet);
  registers.LoadControls();
  Form->FormClose();

  TNextRun next(Files.Folder());
  ASSERT_EQ(next.Form->Registers().Tabs().size(), 3U);
  EXPECT_EQ(next.Tab(0).StartAddr, 0x20);  // "Reg1" held the Default tab, not the one on view
  EXPECT_EQ(next.Tab(0).Count, 10);
  const TQRegInfo& pump = next.Tab(1);
  EXPECT_EQ(pump.StartAddr, 0x100);
  EXPECT_EQ(pump.Count, 7);
  EXPECT_EQ(pump.Func, 4);
  EXPECT_EQ(pump.Period, 1500);
  EXPECT_EQ(pump.AddrFormat, TNumBase::nbDec);
  EXPECT_EQ(pump.ValFormat, TValFormat::vfInt);
  EXPECT_EQ(pump.Wide, WideFormatOfIndex(2));
  EXPECT_EQ(pump.AddrNotation, TAddrNotation::anReference);
  EXPECT_FALSE(pump.ItemBits);
  EXPECT_EQ(next.Tabs.FileEditText(pump.Sheet), "pump log.txt");
  EXPECT_EQ(next.Tabs.Page(pump.Sheet).Caption, "0100#7");
  EXPECT_EQ(next.Tab(2).Func, 1);
  EXPECT_TRUE(next.Tab(2).ItemBits);
  EXPECT_EQ(next.Tabs.FileEditText(next.Tab(2).Sheet), "RegOut.txt");
  // The tab on view at the close is on view again, its settings in the fields.
  EXPECT_EQ(next.Tabs.ActivePage(), pump.Sheet);
  EXPECT_EQ(next.View.Text(C::AddrEdit), "0100");
  EXPECT_EQ(next.View.Text(C::Edit1), "1500");

  // Fewer tabs at the next close: the removed one does not come back.
  next.Form->Registers().RemoveTab(pump.Sheet);
  next.Form->FormClose();
  TNextRun third(Files.Folder());
  ASSERT_EQ(third.Form->Registers().Tabs().size(), 2U);
  EXPECT_TRUE(third.Tab(1).ItemBits);
}

// The designed sections come first in a new file, the added ones after them.
TEST_F(TabSettingsTest, TheAddedSectionsFollowTheDesignedOnes) {
  Form->FormShow([](const TTranslation&) {});
  Form->Registers().AddTab();
  Form->FormClose();
  const std::string text = ReadBytes(SettingsFile());
  const std::size_t configurator = text.find("[cfgr]");
  ASSERT_NE(configurator, std::string::npos) << text;
  EXPECT_LT(text.find("[main]"), text.find("[Reg1]"));
  EXPECT_GT(text.find("[RegTabs]"), configurator) << text;
  EXPECT_GT(text.find("[Reg2]"), text.find("[RegTabs]")) << text;
}

TEST_F(TabSettingsTest, StoredTabsThatDoNotReadKeepTheAddedTabDefaults) {
  struct TCase {
    const char* Name;
    const char* Text;
    std::size_t Tabs;
  };
  const TCase cases[] = {
      {"an older file", "", 1},
      {"no tab added at the last close", "[RegTabs]\r\nAdded=0\r\nActive=0\r\n", 1},
      {"more tabs counted than stored", "[RegTabs]\r\nAdded=1000000\r\n[Reg2]\r\n", 2},
      {"a negative count", "[RegTabs]\r\nAdded=-3\r\n[Reg2]\r\n", 1},
      {"a tab whose keys do not read",
       "[RegTabs]\r\nAdded=1\r\nActive=9\r\n[Reg2]\r\nAddr=70000\r\nCnt=abc\r\nFunc=9\r\n"
       "frmtVal=-1\r\nAddrNote=7\r\n",
       2},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    WriteBytes(SettingsFile(), std::string("[Reg1]\r\nAddr=40\r\n") + row.Text);
    TNextRun run(Files.Folder());
    ASSERT_EQ(run.Form->Registers().Tabs().size(), row.Tabs);
    EXPECT_EQ(run.Tabs.ActivePage(), run.Tabs.DesignedSheet());
    // "Reg1" loads as ever, before and beside the added sections.
    EXPECT_EQ(run.Tabs.Page(run.Tabs.DesignedSheet()).Caption, "Default 0040#10");
    // Without an added tab the page's fields keep the texts as stored.
    if (row.Tabs < 2) {
      EXPECT_EQ(run.View.Text(C::AddrEdit), "40");
      continue;
    }
    const TQRegInfo& added = run.Tab(1);
    EXPECT_EQ(added.StartAddr, 0);
    EXPECT_EQ(added.Count, 10);
    EXPECT_EQ(added.Func, 3);
    EXPECT_EQ(added.Period, 300);
    EXPECT_EQ(added.ValFormat, TValFormat::vfHex);
    EXPECT_EQ(added.AddrNotation, TAddrNotation::anPlain);
  }
}

}  // namespace
}  // namespace vorbel::test
