// The traffic monitor's list as a Qt model: a row per recorded frame that the filter lets
// through, its texts made only when a row is drawn, so that a million rows cost the view no more
// than the few in sight. The model holds the sequence numbers of its rows; Sync takes the frames
// recorded since the last call as rows appended at the end, and drops the rows of frames that
// fell out of the ring from the top.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <deque>

#include "traffic/traffic_filter.h"
#include "traffic/traffic_monitor.h"

namespace vorbel {

class TTrafficModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum TColumn {
    colTime,
    colDirection,
    colLink,
    colDevice,
    colPurpose,
    colTransaction,
    colSummary,
    colResponse,
    colBytes,
    colCount
  };

  explicit TTrafficModel(const TTrafficMonitor& monitor, QObject* parent = nullptr);

  // Rows again from the frames the filter lets through.
  void SetFilter(TTrafficFilter filter);
  const TTrafficFilter& Filter() const { return FFilter; }
  void Sync();
  // The ring's index of a row's frame.
  std::size_t RingIndex(int row) const;
  // The first row at or after from (before it, backwards) whose bytes hold the run; -1 for none.
  int Find(const TBytes& run, int from, bool backwards) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The translation at start-up gives the columns their captions.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                     int role = Qt::EditRole) override;

 private:
  std::uint64_t FirstSeq() const;
  void Rebuild();

  const TTrafficMonitor& FMonitor;
  std::array<QString, colCount> FHeaders;
  TTrafficFilter FFilter;
  std::deque<std::uint64_t> FRows;  // the frames' sequence numbers
  std::uint64_t FNextSeq = 0;       // the first frame not yet looked at
};

}  // namespace vorbel
