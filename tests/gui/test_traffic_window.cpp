// The traffic monitor's window over a monitor fed by hand: the list follows the ring (frames
// that fall out leave the top), the filter, the pause and the clear, the search in the bytes,
// the statistics and their reset, and the three files.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "gui/gui_test.h"
#include "gui/traffic_window.h"
#include "support/temp_folder.h"
#include "traffic/pcapng_writer.h"
#include "traffic/traffic_csv.h"
#include "traffic/traffic_text.h"

namespace vorbel::test {

namespace {

// Puts the six-byte Modbus/TCP header before a body that starts with the unit number: the id high
// byte first, protocol 0, then the body's length. The length's high byte is fixed at 0, so a body
// must stay under 256 bytes. Id 2 with a five-byte body gives 00 02 00 00 00 05 and the body.
TBytes Tcp(std::uint16_t id, TBytes body) {
  TBytes frame{static_cast<std::uint8_t>(id >> 8),    static_cast<std::uint8_t>(id & 0xFF), 0, 0, 0,
               static_cast<std::uint8_t>(body.size())};
  frame.insert(frame.end(), body.begin(), body.end());
  return frame;
}

// An exchange with the device: the read and its answer, 1.5 ms apart.
void Exchange(TTrafficMonitor& monitor, TLinkId link, std::uint16_t id, std::uint8_t device,
              TBytes answer, TReqPurpose purpose = TReqPurpose::rpRegisters) {
  // The request is the same read of one register at 0010h whatever the answer. The answer is sent
  // as given, so the caller must put the device's number in its first byte.
  const TBytes request = Tcp(id, {device, 0x03, 0x00, 0x10, 0x00, 0x01});
  const TBytes reply = Tcp(id, answer);
  // Times follow from the id, 10 ms apart: exchange 2 is sent at 20000 us and answered at 21500
  // us. Rising ids therefore keep the frames in time order.
  monitor.Report(TFrameEvent{.TimeUs = id * 10'000,
                             .Direction = TFrameDirection::fdOut,
                             .Outcome = TFrameOutcome::foSent,
                             .Link = link,
                             .Purpose = purpose,
                             .Bytes = request,
                             .ResponseUs = std::nullopt});
  monitor.Report(TFrameEvent{.TimeUs = id * 10'000 + 1500,
                             .Direction = TFrameDirection::fdIn,
                             .Outcome = TFrameOutcome::foAnswer,
                             .Link = link,
                             .Purpose = purpose,
                             .Bytes = reply,
                             .ResponseUs = 1500});
}

// Read as binary so that line ends and capture bytes compare exactly. A file that cannot be opened
// gives an empty string, which then fails the comparison with a non-empty expected text.
std::string ReadFile(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A missing child ends the whole run through qFatal: QVERIFY returns without a value, so it cannot
// be used in a function that returns one.
template <typename T>
T* Child(QWidget& window, const char* name) {
  T* child = window.findChild<T*>(name);
  if (child == nullptr) qFatal("no %s", name);
  return child;
}

}  // namespace

// Each test feeds its own monitor and calls Refresh before it looks at new frames. The monitor is
// declared before the window that refers to it, so it is destroyed after it.
class TestTrafficWindow : public QObject {
  Q_OBJECT

 private slots:
  void ListFollowsTheRingAndItsBound() {
    TTrafficMonitor monitor(TTimeOrigin{0, 0}, 6);
    const TLinkId link = monitor.OpenLink(TLinkInfo{});
    TTrafficWindow window(monitor);
    Exchange(monitor, link, 1, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    // Refreshed before the ring overflows, so the list already holds the two rows that must later
    // leave its top.
    window.Refresh();
    QCOMPARE(window.Model().rowCount(), 2);
    // Four exchanges make eight frames for six places, so both frames of exchange 1 drop out and
    // row 0 becomes the request of exchange 2.
    for (std::uint16_t id = 2; id <= 4; ++id)
      Exchange(monitor, link, id, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    window.Refresh();
    // Six kept: the first exchange fell out of the top.
    QCOMPARE(window.Model().rowCount(), 6);
    QCOMPARE(window.Model()
                 .data(window.Model().index(0, TTrafficModel::colTransaction), Qt::DisplayRole)
                 .toString(),
             QString("0002"));
    QCOMPARE(
        window.Model().data(window.Model().index(1, TTrafficModel::colSummary), Qt::DisplayRole),
        QVariant(QString("answer 03h 2 bytes")));
    QCOMPARE(
        window.Model().data(window.Model().index(1, TTrafficModel::colResponse), Qt::DisplayRole),
        QVariant(QString("1.500 ms")));
  }

  void FilterPauseAndClear() {
    TTrafficMonitor monitor(TTimeOrigin{0, 0}, 100);
    const TLinkId link = monitor.OpenLink(TLinkInfo{});
    TTrafficWindow window(monitor);
    Exchange(monitor, link, 1, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    // 83h is function 03h with the exception bit set, followed by exception code 02. Only this
    // exchange is both for device 02 and a ping, so either filter alone must leave its two frames.
    Exchange(monitor, link, 2, 0x02, {0x02, 0x83, 0x02}, TReqPurpose::rpPing);
    window.Refresh();
    auto* device = Child<QLineEdit>(window, "TrafficDevice");
    device->setText("02");
    // setText does not emit editingFinished, so the test emits it to have the filter applied.
    emit device->editingFinished();
    QCOMPARE(window.Model().rowCount(), 2);
    device->setText("");
    emit device->editingFinished();
    Child<QComboBox>(window, "TrafficPurpose")->setCurrentIndex(4);  // ping
    QCOMPARE(window.Model().rowCount(), 2);
    Child<QComboBox>(window, "TrafficPurpose")->setCurrentIndex(0);
    QCOMPARE(window.Model().rowCount(), 4);

    Child<QCheckBox>(window, "TrafficPause")->setChecked(true);
    // These two frames reach the monitor while the list is paused: the rows stay at four and the
    // label counts both as skipped.
    Exchange(monitor, link, 3, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    window.Refresh();
    QCOMPARE(window.Model().rowCount(), 4);
    QVERIFY(Child<QLabel>(window, "TrafficCounts")
                ->text()
                .endsWith(QString::fromUtf8("пропущено на паузе: 2")));
    Child<QCheckBox>(window, "TrafficPause")->setChecked(false);

    Child<QPushButton>(window, "TrafficClear")->click();
    QCOMPARE(window.Model().rowCount(), 0);
    // Only the new exchange's two rows may appear; more would mean that cleared frames came back.
    Exchange(monitor, link, 4, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    window.Refresh();
    QCOMPARE(window.Model().rowCount(), 2);
  }

  void SearchFindsTheBytes() {
    TTrafficMonitor monitor(TTimeOrigin{0, 0}, 100);
    const TLinkId link = monitor.OpenLink(TLinkInfo{});
    TTrafficWindow window(monitor);
    Exchange(monitor, link, 1, 0x01, {0x01, 0x03, 0x02, 0xBE, 0xEF});
    Exchange(monitor, link, 2, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    Exchange(monitor, link, 3, 0x01, {0x01, 0x03, 0x02, 0xBE, 0xEF});
    window.Refresh();
    // Exchange n fills rows 2n-2 and 2n-1, request then answer. BE EF is in the answers of
    // exchanges 1 and 3, so the hits are rows 1 and 5, and the search must pass over row 3.
    Child<QLineEdit>(window, "TrafficSearch")->setText("be ef");
    auto* view = Child<QTableView>(window, "TrafficView");
    Child<QPushButton>(window, "TrafficFindNext")->click();
    QCOMPARE(view->currentIndex().row(), 1);
    Child<QPushButton>(window, "TrafficFindNext")->click();
    QCOMPARE(view->currentIndex().row(), 5);
    Child<QPushButton>(window, "TrafficFindPrevious")->click();
    QCOMPARE(view->currentIndex().row(), 1);
  }

  void StatisticsAndTheirReset() {
    TTrafficMonitor monitor(TTimeOrigin{0, 0}, 100);
    const TLinkId link = monitor.OpenLink(TLinkInfo{});
    TTrafficWindow window(monitor);
    Exchange(monitor, link, 1, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    Exchange(monitor, link, 2, 0x01, {0x01, 0x83, 0x02});
    window.Refresh();
    auto* stats = Child<QTableWidget>(window, "TrafficStats");
    QCOMPARE(stats->rowCount(), 1);
    QCOMPARE(stats->item(0, 0)->text(), QString("01"));
    QCOMPARE(stats->item(0, 1)->text(), QString("2"));  // requests
    QCOMPARE(stats->item(0, 2)->text(), QString("2"));  // answers, the exception reply among them
    QCOMPARE(stats->item(0, 5)->text(), QString("02×1"));
    // Both answers, the exception included, were reported with 1500 us.
    QCOMPARE(stats->item(0, 12)->text(), QString("1.500 ms"));
    Child<QPushButton>(window, "TrafficStatsReset")->click();
    QCOMPARE(stats->rowCount(), 0);
  }

  void SavesWhatTheListShows() {
    TTrafficMonitor monitor(TTimeOrigin{0, 0}, 100);
    const TLinkId link = monitor.OpenLink(TLinkInfo{});
    TTrafficWindow window(monitor);
    Exchange(monitor, link, 1, 0x01, {0x01, 0x03, 0x02, 0x00, 0x07});
    Exchange(monitor, link, 2, 0x02, {0x02, 0x03, 0x02, 0x00, 0x07});
    window.Refresh();
    auto* device = Child<QLineEdit>(window, "TrafficDevice");
    // One digit is enough here, where the filter test types "02"; both select device 02.
    device->setText("2");
    emit device->editingFinished();
    TTempFolder files;
    QVERIFY(window.SaveTo(files.File("t.txt"), TTrafficFileKind::tfText));
    QVERIFY(window.SaveTo(files.File("t.csv"), TTrafficFileKind::tfCsv));
    QVERIFY(window.SaveTo(files.File("t.pcapng"), TTrafficFileKind::tfPcapng));
    // The expected files are built from the whole ring with the list's own filter, so each saved
    // file must apply that filter too.
    const TTrafficFilter& filter = window.Model().Filter();
    QCOMPARE(ReadFile(files.File("t.txt")), TrafficText(monitor.Ring(), filter));
    QCOMPARE(ReadFile(files.File("t.csv")), TrafficCsv(monitor.Ring(), filter));
    QCOMPARE(ReadFile(files.File("t.pcapng")), PcapngCapture(monitor.Ring(), filter));
    const std::string text = ReadFile(files.File("t.txt"));
    // The comparisons above would also pass if the filter let everything through; the line count
    // rules that out, as four frames would give four lines.
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 2);  // device 02's two frames
  }
};

VORBEL_GUI_TEST(TestTrafficWindow)

}  // namespace vorbel::test

#include "test_traffic_window.moc"
