/*
 * Shows the monitor's recorded frames live in a window of its own, with a bar of filters and a
 * byte search above the list and statistics per device below it. The window pulls: while it is
 * visible a timer runs Refresh, which syncs the model with the ring and rewrites the counts and
 * statistics. The filter fields are gathered into one TTrafficFilter held by the model, and saving
 * applies that same filter to the ring, so a file follows what the list is set to show.
 */
#include "gui/traffic_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <array>

#include "engine/unit_messages.h"
#include "engine/unit_utils.h"
#include "files/unit_text_file.h"
#include "traffic/pcapng_writer.h"
#include "traffic/traffic_csv.h"
#include "traffic/traffic_text.h"

namespace vorbel {

namespace {

// The purpose list: all, then each purpose, then frames of no request.
struct TPurposeItem {
  const char* Text;
  // The purposes the item lets through, as a set of bits, so that one item can stand for several.
  std::uint16_t Bits;
};
// The combo box is filled in this order and ApplyFilter uses its index to look up the bits here,
// so the order of the items is free but box and array must stay in step. The configurator's item
// joins the bits of reading and writing.
const std::array<TPurposeItem, 7> kPurposeItems = {{
    {"все назначения", TTrafficFilter::kAllPurposes},
    {"registers", TTrafficFilter::PurposeBit(TReqPurpose::rpRegisters)},
    {"console", TTrafficFilter::PurposeBit(TReqPurpose::rpConsole)},
    {"search", TTrafficFilter::PurposeBit(TReqPurpose::rpSearch)},
    {"ping", TTrafficFilter::PurposeBit(TReqPurpose::rpPing)},
    {"configurator",
     static_cast<std::uint16_t>(TTrafficFilter::PurposeBit(TReqPurpose::rpConfigRead) |
                                TTrafficFilter::PurposeBit(TReqPurpose::rpConfigWrite))},
    {"--", TTrafficFilter::kNoPurposeBit},
}};

// The outcome list: all, the frames that are not the plain exchange, then each outcome.
std::uint16_t MarkedOutcomes() {
  // The test is the one by which the model colours a row red, so the "marked" choice lists just
  // the red rows; a change to either belongs in both.
  std::uint16_t bits = 0;
  for (int i = 0; i < kFrameOutcomeCount; ++i) {
    const auto outcome = static_cast<TFrameOutcome>(i);
    if (!OutcomeMark(outcome).empty() || outcome == TFrameOutcome::foDropped)
      bits |= TTrafficFilter::OutcomeBit(outcome);
  }
  return bits;
}

// "--" for a time the histogram has not.
QString Ms(std::optional<std::uint32_t> us) {
  return us ? QString::fromStdString(ResponseTimeText(*us)) : QString("--");
}

}  // namespace

// The monitor is held by reference, by the window and by its model, and must outlive them both.
TTrafficWindow::TTrafficWindow(TTrafficMonitor& monitor, QWidget* parent)
    : QWidget(parent, Qt::Window), FMonitor(monitor), FModel(monitor) {
  setObjectName("TrafficWindow");
  // The program ends with its main window, whether this one is open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QString::fromUtf8("Монитор обмена"));

  FPause = new QCheckBox(QString::fromUtf8("Пауза"));
  FPause->setObjectName("TrafficPause");
  auto* clear = new QPushButton(QString::fromUtf8("Очистить"));
  clear->setObjectName("TrafficClear");
  FDevice = new QLineEdit;
  FDevice->setObjectName("TrafficDevice");
  FDevice->setPlaceholderText(QString::fromUtf8("устр. (hex)"));
  FDevice->setMaximumWidth(90);
  FPurpose = new QComboBox;
  FPurpose->setObjectName("TrafficPurpose");
  for (const TPurposeItem& item : kPurposeItems)
    FPurpose->addItem(QString::fromUtf8(item.Text));
  FFunction = new QLineEdit;
  FFunction->setObjectName("TrafficFunction");
  FFunction->setPlaceholderText(QString::fromUtf8("функция (hex)"));
  FFunction->setMaximumWidth(110);
  FOutcome = new QComboBox;
  FOutcome->setObjectName("TrafficOutcome");
  FOutcome->addItem(QString::fromUtf8("все кадры"));
  FOutcome->addItem(QString::fromUtf8("только отмеченные"));
  // Two fixed items come before these, so the outcome with value 3 sits at index 5; ApplyFilter
  // takes the 2 off again.
  for (int i = 0; i < kFrameOutcomeCount; ++i)
    FOutcome->addItem(QString::fromStdString(OutcomeText(static_cast<TFrameOutcome>(i))));
  FSearch = new QLineEdit;
  FSearch->setObjectName("TrafficSearch");
  FSearch->setPlaceholderText(QString::fromUtf8("поиск байтов (hex)"));
  auto* findNext = new QPushButton(QString::fromUtf8("Дальше"));
  findNext->setObjectName("TrafficFindNext");
  auto* findPrevious = new QPushButton(QString::fromUtf8("Назад"));
  findPrevious->setObjectName("TrafficFindPrevious");
  auto* save = new QPushButton(QString::fromUtf8("Сохранить…"));
  save->setObjectName("TrafficSave");

  auto* bar = new QHBoxLayout;
  for (QWidget* w :
       std::initializer_list<QWidget*>{FPause, clear, FDevice, FPurpose, FFunction, FOutcome,
                                       FSearch, findPrevious, findNext, save})
    bar->addWidget(w);

  FView = new QTableView;
  FView->setObjectName("TrafficView");
  FView->setModel(&FModel);
  // Fixed row heights and column widths: the view never measures a million rows.
  FView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  FView->verticalHeader()->hide();
  FView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  FView->horizontalHeader()->setStretchLastSection(true);
  FView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FView->setWordWrap(false);
  // In the order of TColumn. The last width gives way to the stretched last section.
  const std::array<int, TTrafficModel::colCount> widths = {190, 30, 160, 45, 90, 55, 300, 80, 300};
  for (int c = 0; c < TTrafficModel::colCount; ++c)
    FView->setColumnWidth(c, widths[static_cast<std::size_t>(c)]);

  FCounts = new QLabel;
  FCounts->setObjectName("TrafficCounts");
  // The 13 columns are counted in three places that must agree: here, in the labels below, and in
  // the cells that ShowStatistics fills in the same order.
  FStats = new QTableWidget(0, 13);
  FStats->setObjectName("TrafficStats");
  FStats->setHorizontalHeaderLabels(
      {QString::fromUtf8("Устр."), QString::fromUtf8("Запросы"), QString::fromUtf8("Ответы"),
       QString::fromUtf8("Таймауты"), QString::fromUtf8("Повторы"), QString::fromUtf8("Исключения"),
       "late", "stray", "wrong device", "min", "median", "p99", "max"});
  FStats->verticalHeader()->hide();
  FStats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  auto* resetStats = new QPushButton(QString::fromUtf8("Сбросить статистику"));
  resetStats->setObjectName("TrafficStatsReset");

  auto* statsBox = new QWidget;
  auto* statsLayout = new QVBoxLayout(statsBox);
  statsLayout->setContentsMargins(0, 0, 0, 0);
  auto* statsBar = new QHBoxLayout;
  // The stretch gives the counts the spare width and keeps the reset button at the right edge.
  statsBar->addWidget(FCounts, 1);
  statsBar->addWidget(resetStats);
  statsLayout->addLayout(statsBar);
  statsLayout->addWidget(FStats);
  auto* split = new QSplitter(Qt::Vertical);
  split->addWidget(FView);
  split->addWidget(statsBox);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(split);
  resize(1200, 700);

  // The signals are connected after the boxes are filled: the first item added moves a combo box
  // from index -1 to 0, which would otherwise run ApplyFilter before the later fields exist.
  connect(FPause, &QCheckBox::toggled, this, [this](bool on) { FMonitor.SetPaused(on); });
  connect(clear, &QPushButton::clicked, this, [this] {
    FMonitor.Clear();
    // At once and not at the next tick: Sync knows a cleared ring by its numbers having dropped
    // below those already seen, so it should look before new frames carry them up again.
    Refresh();
  });
  // The text fields apply on Enter or on losing the focus, so the list is not rebuilt for a
  // half-typed number.
  connect(FDevice, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(FFunction, &QLineEdit::editingFinished, this, [this] { ApplyFilter(); });
  connect(FPurpose, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(FOutcome, &QComboBox::currentIndexChanged, this, [this] { ApplyFilter(); });
  connect(FSearch, &QLineEdit::returnPressed, this, [this] { FindNext(false); });
  connect(findNext, &QPushButton::clicked, this, [this] { FindNext(false); });
  connect(findPrevious, &QPushButton::clicked, this, [this] { FindNext(true); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(resetStats, &QPushButton::clicked, this, [this] {
    FMonitor.Stats().Reset();
    ShowStatistics();
  });
  connect(&FRefresh, &QTimer::timeout, this, [this] { Refresh(); });
  // Sets the period alone; showEvent starts the timer and hideEvent stops it.
  FRefresh.setInterval(kRefreshMs);
}

// Refreshes before the timer starts, so that the window does not open on stale rows for the first
// period.
void TTrafficWindow::showEvent(QShowEvent* event) {
  Refresh();
  FRefresh.start();
  QWidget::showEvent(event);
}

// A hidden window does no periodic work. The monitor is not paused by this, and the Refresh of the
// next showEvent catches up with what the ring then holds.
void TTrafficWindow::hideEvent(QHideEvent* event) {
  FRefresh.stop();
  QWidget::hideEvent(event);
}

// Builds the filter anew from all four fields, so a field that is empty or not understood leaves
// its condition at the default. The byte search is not part of it.
void TTrafficWindow::ApplyFilter() {
  TTrafficFilter filter;
  // One or two hexadecimal digits; anything else filters nothing.
  const auto byteOf = [](const QString& text) -> std::optional<std::uint8_t> {
    bool ok = false;
    // Blanks round the number are cut: " 1F " gives 31. "100" gives 256, which is no byte, and an
    // empty field fails to parse, so both mean no condition.
    const uint value = text.trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(value);
  };
  filter.Device = byteOf(FDevice->text());
  filter.Function = byteOf(FFunction->text());
  // A combo box with nothing chosen has index -1, which is taken as item 0, all purposes.
  filter.Purposes =
      kPurposeItems[static_cast<std::size_t>(std::max(0, FPurpose->currentIndex()))].Bits;
  // Index 0 leaves the default outcomes, 1 takes the marked ones, and from 2 on the index less 2
  // is the outcome itself: index 5 gives the value 3.
  const int outcome = FOutcome->currentIndex();
  if (outcome == 1) filter.Outcomes = MarkedOutcomes();
  if (outcome >= 2)
    filter.Outcomes = TTrafficFilter::OutcomeBit(static_cast<TFrameOutcome>(outcome - 2));
  // This resets the model, and with it the view's current row, so the next search starts from an
  // end of the list.
  FModel.SetFilter(std::move(filter));
}

// Moves the current row to the next match in the given direction; with no match, or no bytes to
// look for, the current row stays as it is.
void TTrafficWindow::FindNext(bool backwards) {
  const TBytes run = HexToBytes(KeepHexDigits(FSearch->text().toStdString()));
  // An empty run sets no condition in a filter, so it would not pick out a row.
  if (run.empty()) return;
  const QModelIndex current = FView->currentIndex();
  // Starts one row past the current one, or a repeated search would find the same row again: from
  // row 7 it starts at 8, or at 6 backwards. Without a current row it starts at the top, or at the
  // last row backwards.
  int from = current.isValid() ? current.row() + (backwards ? -1 : 1) : 0;
  if (backwards && !current.isValid()) from = FModel.rowCount() - 1;
  const int row = FModel.Find(run, from, backwards);
  if (row < 0) return;
  // The row found becomes the current one and so the starting point of the next search.
  FView->setCurrentIndex(FModel.index(row, TTrafficModel::colBytes));
  FView->scrollTo(FView->currentIndex());
}

// Writes from the ring through the model's filter, not from the model's rows, so frames recorded
// since the last Sync are covered too. The content is put together in memory before the file is
// touched. A failure is shown to the user and also returned as false.
bool TTrafficWindow::SaveTo(const std::string& fileName, TTrafficFileKind kind) {
  const TTrafficRing& ring = FMonitor.Ring();
  std::string content;
  switch (kind) {
    case TTrafficFileKind::tfText:
      content = TrafficText(ring, FModel.Filter());
      break;
    case TTrafficFileKind::tfCsv:
      content = TrafficCsv(ring, FModel.Filter());
      break;
    case TTrafficFileKind::tfPcapng:
      content = PcapngCapture(ring, FModel.Filter());
      break;
  }
  const TFileStatus written = ReplaceFile(fileName, content);
  if (written) return true;
  QMessageBox::warning(this, windowTitle(),
                       QString::fromStdString(fileName + ": " + written.ReasonText()));
  return false;
}

void TTrafficWindow::Save() {
  // These strings serve twice, as the dialog's filters and for comparing with the one it hands
  // back, so both uses must take the same text.
  const QString text = "Text (*.txt)";
  const QString csv = "CSV (*.csv)";
  const QString pcapng = "pcapng (*.pcapng)";
  QString chosen;
  const QString name = QFileDialog::getSaveFileName(this, windowTitle(), {},
                                                    pcapng + ";;" + csv + ";;" + text, &chosen);
  // An empty name means that the dialog was cancelled.
  if (name.isEmpty()) return;
  // The kind when neither the chosen filter nor the name's ending asks for another. The ending can
  // override the pcapng filter: "trace.csv" is written as CSV. The text test comes last and wins
  // when both hold.
  TTrafficFileKind kind = TTrafficFileKind::tfPcapng;
  if (chosen == csv || name.endsWith(".csv", Qt::CaseInsensitive)) kind = TTrafficFileKind::tfCsv;
  if (chosen == text || name.endsWith(".txt", Qt::CaseInsensitive)) kind = TTrafficFileKind::tfText;
  SaveTo(name.toStdString(), kind);
}

void TTrafficWindow::Refresh() {
  // The model goes first, so that the list and the counts below describe the same ring.
  FModel.Sync();
  const TTrafficRing& ring = FMonitor.Ring();
  const auto count = [](int text, std::uint64_t value) {
    return QString::fromStdString(MessageText(text)) + QLatin1Char(' ') + QString::number(value);
  };
  // The first number is the ring's whole content, not the rows the filter lets through, so it can
  // exceed the length of the list.
  FCounts->setText(count(msg::TrafficFrames, ring.Size()) + QStringLiteral(", ") +
                   count(msg::TrafficFellOut, ring.FellOut()) + QStringLiteral(", ") +
                   count(msg::TrafficMissedPaused, FMonitor.MissedWhilePaused()));
  ShowStatistics();
}

// Updates the table in place, a row per device in the order that Devices gives, instead of
// clearing it, since this runs on the timer while the user may be scrolling or selecting.
void TTrafficWindow::ShowStatistics() {
  const TTrafficStats& stats = FMonitor.Stats();
  const std::vector<std::uint8_t> devices = stats.Devices();
  // After a reset this drops the rows no longer needed; rows it adds have no items yet, which the
  // loop below makes.
  FStats->setRowCount(static_cast<int>(devices.size()));
  for (std::size_t r = 0; r < devices.size(); ++r) {
    const TDeviceStats& d = *stats.Device(devices[r]);
    // Joined into one cell: code 2 counted three times and code 4 once read "02×3, 04×1".
    std::string exceptions;
    for (const auto& [code, count] : d.Exceptions)
      exceptions += (exceptions.empty() ? "" : ", ") + HexByte(code) + "×" + std::to_string(count);
    const TResponseHistogram& times = d.ResponseTimes;
    const std::array<QString, 13> cells = {QString::fromStdString(HexByte(devices[r])),
                                           QString::number(d.Requests),
                                           QString::number(d.Answers),
                                           QString::number(d.TimeOuts),
                                           QString::number(d.Repeats),
                                           QString::fromStdString(exceptions),
                                           QString::number(d.Late),
                                           QString::number(d.Stray),
                                           QString::number(d.WrongDevice),
                                           Ms(times.Min()),
                                           Ms(times.Quantile(TResponseHistogram::kMedian)),
                                           Ms(times.Quantile(TResponseHistogram::kP99)),
                                           Ms(times.Max())};
    for (int c = 0; c < 13; ++c) {
      QTableWidgetItem* item = FStats->item(static_cast<int>(r), c);
      if (item == nullptr) {
        // The table takes ownership of the item in setItem, and later calls find it again through
        // item.
        item = new QTableWidgetItem;
        FStats->setItem(static_cast<int>(r), c, item);
      }
      // Compared first, so that a tick on which nothing changed leaves the cell alone.
      if (item->text() != cells[static_cast<std::size_t>(c)])
        item->setText(cells[static_cast<std::size_t>(c)]);
    }
  }
}

}  // namespace vorbel
