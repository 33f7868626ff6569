// The project menu of the running program: a project opened from it sets the link field and
// the register tabs, its ten checks run against the pymodbus slave and all pass in the list of
// verdicts, and the project saved from the window reads back the same.
#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <fstream>
#include <iterator>
#include <memory>

#include "gui/gui_test.h"
#include "gui/program_rig.h"
#include "project/project_file.h"
#include "project/register_map_csv.h"
#include "support/modbus_peers.h"
#include "support/sample_project.h"

namespace vorbel::test {

namespace {

// Writes a generated project to disk and takes it through the program by triggering menu actions,
// with the file name for each dialog queued just before. The order matters: the project supplies
// the address, the link must be online before the checks start, and the later saves and exports
// are compared with the generated text parsed afresh, not with the window's own state. The peer's
// port goes into both the project and the expected values. This limit bounds the waits for the
// link and for the list of verdicts.
constexpr int kLinkLimitMs = 10000;

// Binary mode keeps line ends as written. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// trigger() runs directly connected handlers before it returns, so a file name must be queued
// before this call.
void Trigger(TProgramRig& rig, const char* action) {
  auto* item = rig.Window().findChild<QAction*>(action);
  QVERIFY2(item != nullptr, action);
  item->trigger();
}

}  // namespace

class TestProjectMenu : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    FRig = std::make_unique<TProgramRig>();
    QVERIFY(FRig->Valid());
  }
  // The boxes are checked while the rig still exists; any box the test did not expect fails it.
  void cleanup() {
    QCOMPARE(FRig->UnexpectedBoxes(), QStringList{});
    FRig.reset();
  }

  void ChecksPassInTheWindowAndTheProjectSavesTheSame() {
    TPymodbusPeer peer(TPeerFraming::pfTcp);
    TProgramRig& rig = *FRig;
    QVERIFY(rig.Start());
    TApplication& program = rig.Program();
    const std::string file = rig.File("device.vproj");
    // The stream is a temporary, closed and flushed at the end of this statement, so the file is
    // complete before the menu opens it.
    std::ofstream(file, std::ios::binary) << TenChecksProject(peer.Port());

    TModalAnswers::QueueFileName(file);
    Trigger(rig, "ProjectOpenAction");
    QCOMPARE(program.Project().FileName(), file);
    auto* address = rig.Find<QComboBox>("AddrComboBox");
    QCOMPARE(address->currentText(), QStringLiteral("127.0.0.1:%1").arg(peer.Port()));
    QCOMPARE(program.Form().Registers().Tabs().size(), std::size_t{1});

    // Opening the project only fills in the address; this event, standing for Enter in the field,
    // opens the link.
    program.Form().ControlEvent(TControl::AddrComboBox, TControlEvent::ceEnter);
    QTRY_VERIFY_WITH_TIMEOUT(program.Form().Online(), kLinkLimitMs);
    Trigger(rig, "ProjectChecksAction");
    QListWidget* list = nullptr;
    // The search is repeated until the list exists. Its items are counted straight away, so all
    // ten verdicts must be there when it appears.
    QTRY_VERIFY_WITH_TIMEOUT((list = rig.Window().findChild<QListWidget*>("ChecksList")) != nullptr,
                             kLinkLimitMs);
    QCOMPARE(list->count(), 10);
    // Each item keeps its verdict as a bool under UserRole; a failing item's text becomes the
    // failure message.
    for (int i = 0; i < list->count(); ++i)
      QVERIFY2(list->item(i)->data(Qt::UserRole).toBool(), qPrintable(list->item(i)->text()));
    list->window()->close();

    const std::string copy = rig.File("copy.vproj");
    TModalAnswers::QueueFileName(copy);
    Trigger(rig, "ProjectSaveAsAction");
    const TProjectReading saved = ParseProject(ReadAll(copy));
    // Checked first because std::get throws if the reading holds anything other than a project.
    QVERIFY(std::holds_alternative<TProject>(saved));
    const TProject original = std::get<TProject>(ParseProject(TenChecksProject(peer.Port())));
    const TProject& again = std::get<TProject>(saved);
    QVERIFY(again.Tabs == original.Tabs);
    QVERIFY(again.Map == original.Map);
    QVERIFY(again.Checks == original.Checks);
    QCOMPARE(again.Link.Address, original.Link.Address);

    // The map goes out as CSV and comes back the same.
    const std::string csv = rig.File("map.csv");
    TModalAnswers::QueueFileName(csv);
    Trigger(rig, "MapExportAction");
    const TMapReading exported = ParseMapCsv(ReadAll(csv));
    QVERIFY(std::holds_alternative<TRegisterMap>(exported));
    QVERIFY(std::get<TRegisterMap>(exported) == original.Map);
    // The same name is queued again, so the import reads what the export has just written.
    // Importing over an equal map must leave it equal, with no entry doubled.
    TModalAnswers::QueueFileName(csv);
    Trigger(rig, "MapImportAction");
    QVERIFY(program.Project().Map() == original.Map);
  }

 private:
  std::unique_ptr<TProgramRig> FRig;
};

VORBEL_GUI_TEST(TestProjectMenu)

}  // namespace vorbel::test

#include "test_project_menu.moc"
