/*
 * Builds a top-level window that charts register values and lets the user pause the chart, remove
 * series and export. The constructor loads the saved sources into FSet, hands that set to the view
 * and publishes its address through FRegs.Trends, which the destructor clears. A menu action turns
 * the active grid's current cell into a source and passes it to AddSeries. Adding and removing
 * both change FSet first, then save its sources and rebuild the combo box from it, so positions in
 * the box match positions in the set.
 */
#include "gui/trend_window.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/trend_settings.h"

namespace vorbel {

TTrendWindow::TTrendWindow(TQRegsClass& regs, TQtRegisterTabsView& tabs, QWidget& mainWindow,
                           std::string settingsFileName)
    : QWidget(&mainWindow, Qt::Window),
      FRegs(regs),
      FTabs(tabs),
      FSettingsFileName(std::move(settingsFileName)) {
  setObjectName(QStringLiteral("TrendWindow"));
  setWindowTitle(QStringLiteral("Тренд"));
  resize(900, 480);
  // Goes straight to FSet rather than through AddSeries, so loading neither writes the settings
  // back nor shows the window.
  for (const TTrendSource& source : LoadTrendSources(FSettingsFileName))
    FSet.Add(source);

  // The clock callback holds regs by reference, so regs must outlive the view.
  FView = new TTrendView(
      FSet, [&regs] { return regs.UnixClockMs(); }, this);
  // Push buttons rather than a tool bar: the translation at start-up gives them their texts.
  auto* pause = new QPushButton(QStringLiteral("Пауза"), this);
  pause->setObjectName(QStringLiteral("TrendPauseButton"));
  pause->setCheckable(true);
  connect(pause, &QPushButton::toggled, FView, &TTrendView::SetPaused);
  // The two connections don't loop: setChecked emits toggled only when the state really changes.
  connect(FView, &TTrendView::PausedChanged, pause, &QPushButton::setChecked);
  auto* live = new QPushButton(QStringLiteral("Сейчас"), this);
  live->setToolTip(QStringLiteral("Ось времени снова идёт за часами (или двойной щелчок)"));
  connect(live, &QPushButton::clicked, FView, [this] {
    FView->SetPaused(false);
    FView->SetSpanMs(TTrendView::kDefaultSpanMs);
  });
  FSeriesBox = new QComboBox(this);
  FSeriesBox->setObjectName(QStringLiteral("TrendSeriesBox"));
  FSeriesBox->setMinimumContentsLength(24);
  auto* remove = new QPushButton(QStringLiteral("Удалить ряд"), this);
  remove->setObjectName(QStringLiteral("TrendRemoveButton"));
  // An empty box gives index -1, which RemoveSeries ignores.
  connect(remove, &QPushButton::clicked, this,
          [this] { RemoveSeries(FSeriesBox->currentIndex()); });
  auto* png = new QPushButton(QStringLiteral("PNG…"), this);
  connect(png, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("trend.png"),
                                                      QStringLiteral("PNG (*.png)"));
    // A cancelled dialog returns an empty name, and nothing is written.
    if (!name.isEmpty()) FView->SavePng(name);
  });
  auto* csv = new QPushButton(QStringLiteral("CSV…"), this);
  connect(csv, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("trend.csv"),
                                                      QStringLiteral("CSV (*.csv)"));
    if (!name.isEmpty()) FView->SaveCsv(name);
  });
  auto* bar = new QHBoxLayout;
  for (QWidget* widget : std::initializer_list<QWidget*>{pause, live, FSeriesBox, remove, png, csv})
    bar->addWidget(widget);
  bar->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(bar);
  layout->addWidget(FView, 1);
  RefillSeriesBox();

  // Without such a menu FAddAction stays null, and AddAction() returns null.
  if (auto* menu = mainWindow.findChild<QMenu*>(QStringLiteral("PopupMenu3"))) {
    menu->addSeparator();
    FAddAction = menu->addAction(QStringLiteral("В тренд"));
    FAddAction->setObjectName(QStringLiteral("TrendAddAction"));
    connect(FAddAction, &QAction::triggered, this, [this] {
      if (const std::optional<TTrendSource> source = SourceOfCurrentCell()) AddSeries(*source);
    });
  }
  // Set last, once the set is filled and the widgets exist.
  FRegs.Trends = &FSet;
}

TTrendWindow::~TTrendWindow() {
  // FSet dies with this object, so the pointer to it must go first.
  FRegs.Trends = nullptr;
}

std::optional<TTrendSource> TTrendWindow::SourceOfCurrentCell() const {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  if (tab == nullptr || !tab->Shown) return std::nullopt;
  const QTableView* grid = FTabs.Grid(tab->Sheet);
  if (grid == nullptr || !grid->currentIndex().isValid()) return std::nullopt;
  // Layout and formats come from the snapshot, so the cell is interpreted by the layout it holds.
  const TGridSnapshot& shown = *tab->Shown;
  const int index =
      RegisterIndexOfCell(shown.Layout, grid->currentIndex().column(), grid->currentIndex().row());
  if (index < 0 || index >= tab->Count) return std::nullopt;
  const std::size_t step = RegistersPerCell(shown);
  // The step is a divisor below, so zero must leave here. With StartAddr 100, index 5 and step 2,
  // integer division gives 5 / 2 * 2 = 4, hence address 104.
  if (IsString(shown.Wide.Kind) || step == 0) return std::nullopt;
  TTrendSource source;
  source.Function = tab->Func;
  // A value over registers is charted from its first register, wherever the cell is in it.
  source.Address =
      static_cast<std::uint16_t>(tab->StartAddr + static_cast<std::size_t>(index) / step * step);
  source.ValFormat = shown.ValFormat;
  source.Wide = shown.Wide;
  source.Item = shown.ItemBits;
  return source;
}

void TTrendWindow::AddSeries(const TTrendSource& source) {
  // A source that is refused skips saving and refilling, but the window still comes to the front.
  if (FSet.Add(source)) {
    SaveSources();
    RefillSeriesBox();
    FSeriesBox->setCurrentIndex(FSeriesBox->count() - 1);
  }
  show();
  raise();
}

void TTrendWindow::RemoveSeries(int index) {
  if (index < 0) return;
  // The box index serves directly as the set index, so the box must be refilled after every
  // change.
  FSet.Remove(static_cast<std::size_t>(index));
  SaveSources();
  RefillSeriesBox();
  FView->update();
}

// Settings errors are silent, as for every other key.
void TTrendWindow::SaveSources() {
  static_cast<void>(SaveTrendSources(FSettingsFileName, FSet.Sources()));
}

void TTrendWindow::RefillSeriesBox() {
  // Clearing loses the selection; the first item added becomes current, so after a removal the box
  // shows the first remaining series.
  FSeriesBox->clear();
  for (const auto& series : FSet.Series())
    FSeriesBox->addItem(QString::fromStdString(TrendSourceName(series->Source())));
}

}  // namespace vorbel
