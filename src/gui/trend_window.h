// The trend window: the chart of the series picked from the register grids ("В тренд" in a
// grid's menu adds the register under the current cell, in its tab's format), a row of buttons for
// pause, back to the live view, removal of a series and the exports of the view as PNG and of
// its points as CSV. The series come back from the settings at the next start.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <optional>
#include <string>

#include "gui/register_tabs_view.h"
#include "gui/trend_view.h"
#include "registers/trend_series.h"
#include "registers/unit_RegsClass.h"

class QAction;

namespace vorbel {

class TTrendWindow : public QWidget {
  Q_OBJECT

 public:
  // Takes the register monitor's answers from now on, adds its action to the grids' menu
  // (PopupMenu3 of mainWindow) and loads its series from the settings file.
  TTrendWindow(TQRegsClass& regs, TQtRegisterTabsView& tabs, QWidget& mainWindow,
               std::string settingsFileName);
  ~TTrendWindow() override;

  TTrendSet& Set() { return FSet; }
  TTrendView& View() { return *FView; }
  QAction* AddAction() const { return FAddAction; }

  // The register under the active grid's current cell as a series; nothing without one, or for
  // a string, which has no value to chart.
  std::optional<TTrendSource> SourceOfCurrentCell() const;
  // Adds the series (not twice), keeps the series in the settings and shows the window.
  void AddSeries(const TTrendSource& source);
  void RemoveSeries(int index);

 private:
  void SaveSources();
  void RefillSeriesBox();

  TQRegsClass& FRegs;
  TQtRegisterTabsView& FTabs;
  std::string FSettingsFileName;
  TTrendSet FSet;
  TTrendView* FView = nullptr;
  QComboBox* FSeriesBox = nullptr;
  QAction* FAddAction = nullptr;
};

}  // namespace vorbel
