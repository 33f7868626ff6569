// The traffic monitor's window: every frame of every purpose in a list (pause, clear, a filter by
// device, purpose, function and outcome, a search in the bytes), saved as text, CSV or a pcapng
// capture, and the per-device statistics with their reset. A window of its own beside the main
// one (Ctrl+T there), so that it can stay open on a second screen while the pages change. While
// shown it looks at the monitor four times a second, and hidden not at all: the exchanges never
// wait for it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <string>

#include "gui/traffic_model.h"
#include "traffic/traffic_monitor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;

namespace vorbel {

enum class TTrafficFileKind { tfText, tfCsv, tfPcapng };

class TTrafficWindow final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kRefreshMs = 250;

  explicit TTrafficWindow(TTrafficMonitor& monitor, QWidget* parent = nullptr);

  // The frames the list shows, written to the file; false with the reason shown when it cannot be
  // written.
  bool SaveTo(const std::string& fileName, TTrafficFileKind kind);
  // Takes what the monitor recorded since the last look: the list, the counts, the statistics.
  void Refresh();
  TTrafficModel& Model() { return FModel; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void ApplyFilter();
  void FindNext(bool backwards);
  void Save();
  void ShowStatistics();

  TTrafficMonitor& FMonitor;
  TTrafficModel FModel;
  QTimer FRefresh;
  QCheckBox* FPause = nullptr;
  QLineEdit* FDevice = nullptr;
  QComboBox* FPurpose = nullptr;
  QLineEdit* FFunction = nullptr;
  QComboBox* FOutcome = nullptr;
  QLineEdit* FSearch = nullptr;
  QTableView* FView = nullptr;
  QLabel* FCounts = nullptr;
  QTableWidget* FStats = nullptr;
};

}  // namespace vorbel
