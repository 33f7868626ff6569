#include "gui/trend_window.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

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
  for (const TTrendSource& source : LoadTrendSources(FSettingsFileName))
    FSet.Add(source);

  FView = new TTrendView(
      FSet, [&regs] { return regs.UnixClockMs(); }, this);
  auto* bar = new QToolBar(this);
  QAction* pause = bar->addAction(QStringLiteral("Пауза"));
  pause->setObjectName(QStringLiteral("TrendPauseAction"));
  pause->setCheckable(true);
  connect(pause, &QAction::toggled, FView, &TTrendView::SetPaused);
  connect(FView, &TTrendView::PausedChanged, pause, &QAction::setChecked);
  QAction* live = bar->addAction(QStringLiteral("Сейчас"));
  live->setToolTip(QStringLiteral("Ось времени снова идёт за часами (или двойной щелчок)"));
  connect(live, &QAction::triggered, FView, [this] {
    FView->SetPaused(false);
    FView->SetSpanMs(TTrendView::kDefaultSpanMs);
  });
  bar->addSeparator();
  FSeriesBox = new QComboBox(bar);
  FSeriesBox->setObjectName(QStringLiteral("TrendSeriesBox"));
  FSeriesBox->setMinimumContentsLength(24);
  bar->addWidget(FSeriesBox);
  QAction* remove = bar->addAction(QStringLiteral("Удалить ряд"));
  remove->setObjectName(QStringLiteral("TrendRemoveAction"));
  connect(remove, &QAction::triggered, this, [this] { RemoveSeries(FSeriesBox->currentIndex()); });
  bar->addSeparator();
  QAction* png = bar->addAction(QStringLiteral("PNG…"));
  connect(png, &QAction::triggered, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("trend.png"),
                                                      QStringLiteral("PNG (*.png)"));
    if (!name.isEmpty()) FView->SavePng(name);
  });
  QAction* csv = bar->addAction(QStringLiteral("CSV…"));
  connect(csv, &QAction::triggered, this, [this] {
    const QString name = QFileDialog::getSaveFileName(this, QString(), QStringLiteral("trend.csv"),
                                                      QStringLiteral("CSV (*.csv)"));
    if (!name.isEmpty()) FView->SaveCsv(name);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(bar);
  layout->addWidget(FView, 1);
  RefillSeriesBox();

  if (auto* menu = mainWindow.findChild<QMenu*>(QStringLiteral("PopupMenu3"))) {
    menu->addSeparator();
    FAddAction = menu->addAction(QStringLiteral("В тренд"));
    FAddAction->setObjectName(QStringLiteral("TrendAddAction"));
    connect(FAddAction, &QAction::triggered, this, [this] {
      if (const std::optional<TTrendSource> source = SourceOfCurrentCell()) AddSeries(*source);
    });
  }
  FRegs.Trends = &FSet;
}

TTrendWindow::~TTrendWindow() {
  FRegs.Trends = nullptr;
}

std::optional<TTrendSource> TTrendWindow::SourceOfCurrentCell() const {
  const TQRegInfo* tab = FRegs.ActiveRecord();
  if (tab == nullptr || !tab->Shown) return std::nullopt;
  const QTableView* grid = FTabs.Grid(tab->Sheet);
  if (grid == nullptr || !grid->currentIndex().isValid()) return std::nullopt;
  const TGridSnapshot& shown = *tab->Shown;
  const int index =
      RegisterIndexOfCell(shown.Layout, grid->currentIndex().column(), grid->currentIndex().row());
  if (index < 0 || index >= tab->Count) return std::nullopt;
  const std::size_t step = RegistersPerCell(shown);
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
  FSeriesBox->clear();
  for (const auto& series : FSet.Series())
    FSeriesBox->addItem(QString::fromStdString(TrendSourceName(series->Source())));
}

}  // namespace vorbel
