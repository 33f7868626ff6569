/*
 * Shows the frames of the monitor's ring as table rows by keeping just the sequence numbers of
 * those that pass the filter; data looks the frame up in the ring and makes its text on request.
 * Sync brings the numbers in line with the ring, and a new filter starts them over through
 * Rebuild. A row turns into a ring index by subtracting the ring's first number, so the rows hold
 * good for the ring as it was at the last Sync.
 */
#include "gui/traffic_model.h"

#include <QBrush>
#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <array>

#include "engine/unit_numbers.h"
#include "engine/unit_utils.h"
#include "gui/readable_colours.h"
#include "traffic/frame_summary.h"
#include "traffic/traffic_text.h"

namespace vorbel {

namespace {

const std::array<const char*, TTrafficModel::colCount> kHeaders = {
    "Время", "", "Линия", "Устр.", "Назначение", "Транз.", "Кадр", "Ответ за", "Байты"};

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

TTrafficModel::TTrafficModel(const TTrafficMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent), FMonitor(monitor) {
  for (std::size_t column = 0; column < FHeaders.size(); ++column)
    FHeaders[column] = QString::fromUtf8(kHeaders[column]);
  Rebuild();
}

// An empty ring has no first frame to ask, so the count of frames fallen out stands in for its
// number.
std::uint64_t TTrafficModel::FirstSeq() const {
  const TTrafficRing& ring = FMonitor.Ring();
  return ring.Size() == 0 ? ring.FellOut() : ring.At(0).Seq;
}

void TTrafficModel::SetFilter(TTrafficFilter filter) {
  FFilter = std::move(filter);
  Rebuild();
}

void TTrafficModel::Rebuild() {
  beginResetModel();
  FRows.clear();
  // Back to the ring's first frame, so that the Sync below looks at the whole ring and does not
  // call Rebuild again. Sync stands outside the reset because it announces its own insertions.
  FNextSeq = FirstSeq();
  endResetModel();
  Sync();
}

void TTrafficModel::Sync() {
  const TTrafficRing& ring = FMonitor.Ring();
  const std::uint64_t first = FirstSeq();
  // One past the newest frame: a first number of 100 with 50 frames gives 150.
  const std::uint64_t next = first + ring.Size();
  // Cleared: the numbers start again.
  if (next < FNextSeq) {
    Rebuild();
    return;
  }
  // FRows is in rising order, so the frames that fell out are a run at its front and the count
  // stops at the first one still held.
  std::size_t gone = 0;
  while (gone < FRows.size() && FRows[gone] < first)
    ++gone;
  if (gone > 0) {
    beginRemoveRows({}, 0, static_cast<int>(gone) - 1);
    FRows.erase(FRows.begin(), FRows.begin() + static_cast<std::ptrdiff_t>(gone));
    endRemoveRows();
  }
  std::vector<std::uint64_t> added;
  // Frames can come and go between two calls: with FNextSeq 100 and first 130, numbers 100 to 129
  // are lost and the walk starts at 130.
  for (std::uint64_t seq = std::max(FNextSeq, first); seq < next; ++seq) {
    const TFrameView frame = ring.At(static_cast<std::size_t>(seq - first));
    if (FFilter.Matches(frame, ring.Link(frame.Link))) added.push_back(seq);
  }
  // Moved on even when the filter took none, so that the next call does not test these frames
  // again.
  FNextSeq = next;
  if (added.empty()) return;
  const int at = static_cast<int>(FRows.size());
  beginInsertRows({}, at, at + static_cast<int>(added.size()) - 1);
  FRows.insert(FRows.end(), added.begin(), added.end());
  endInsertRows();
}

// The row's frame must still be in the ring for the difference to be an index.
std::size_t TTrafficModel::RingIndex(int row) const {
  return static_cast<std::size_t>(FRows[static_cast<std::size_t>(row)] - FirstSeq());
}

// Borrows the filter's byte matching with no other condition set, and walks the shown rows alone.
// The start row is itself tested; a start outside the rows, such as -1, gives -1, and the search
// does not wrap round.
int TTrafficModel::Find(const TBytes& run, int from, bool backwards) const {
  TTrafficFilter search;
  search.Contains = run;
  const TTrafficRing& ring = FMonitor.Ring();
  const int rows = rowCount();
  for (int row = from; row >= 0 && row < rows; row += backwards ? -1 : 1) {
    const TFrameView frame = ring.At(RingIndex(row));
    if (search.Matches(frame, ring.Link(frame.Link))) return row;
  }
  return -1;
}

int TTrafficModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TTrafficModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : colCount;
}

QVariant TTrafficModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TTrafficRing& ring = FMonitor.Ring();
  const TFrameView frame = ring.At(RingIndex(index.row()));
  const TLinkInfo& link = ring.Link(frame.Link);
  if (role == Qt::ForegroundRole) {
    // Frames that are not the plain exchange stand out: refused answers, time-outs, repeats.
    if (!OutcomeMark(frame.Outcome).empty() || frame.Outcome == TFrameOutcome::foDropped)
      return QBrush(ReadableOn(QColor(Qt::red), QGuiApplication::palette().color(QPalette::Base),
                               kMarkContrast));
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case colTime:
      return Text(LocalTimeText(ring.Origin().WallAt(frame.TimeUs)));
    case colDirection:
      return Text(DirectionText(frame));
    case colLink:
      return Text(LinkText(link));
    case colDevice:
      return frame.Key.Device ? Text(HexByte(*frame.Key.Device)) : QString("--");
    case colPurpose:
      return Text(PurposeText(frame.Purpose));
    case colTransaction:
      return frame.Key.TransId ? Text(IntToHex(*frame.Key.TransId, 4)) : QString();
    case colSummary: {
      const std::string mark = OutcomeMark(frame.Outcome);
      return Text((mark.empty() ? "" : mark + " ") + FrameSummary(frame, link));
    }
    case colResponse:
      return frame.ResponseUs ? Text(ResponseTimeText(*frame.ResponseUs)) : QString();
    case colBytes:
      return Text(BytesText(frame.Bytes));
    default:
      return {};
  }
}

QVariant TTrafficModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= colCount)
    return {};
  return FHeaders[static_cast<std::size_t>(section)];
}

bool TTrafficModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                  int role) {
  // Either role writes the one caption that headerData gives out for DisplayRole.
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::EditRole) ||
      section < 0 || section >= colCount)
    return false;
  FHeaders[static_cast<std::size_t>(section)] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

}  // namespace vorbel
