/*
 * Lays a list widget out as a single horizontal row of checkable items and exchanges their texts
 * and marks with the caller as vectors indexed by row. SetTexts has to come before SetChecks,
 * because it rebuilds the items and so drops their marks. The size hints derive the height from
 * one row, the scroll bar and the frame.
 */
#include "gui/check_strip.h"

#include <QScrollBar>
#include <algorithm>

namespace vorbel {

TCheckStrip::TCheckStrip(QWidget* parent) : QListWidget(parent) {
  setFlow(QListView::LeftToRight);
  setWrapping(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<std::string> TCheckStrip::Texts() const {
  std::vector<std::string> texts;
  for (int row = 0; row < count(); ++row)
    texts.push_back(item(row)->text().toStdString());
  return texts;
}

void TCheckStrip::SetTexts(const std::vector<std::string>& texts) {
  clear();
  for (const std::string& text : texts) {
    // Constructed with the list as parent, the entry is appended to it and owned by it; clear()
    // deletes it on the next call.
    auto* entry = new QListWidgetItem(QString::fromStdString(text), this);
    entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
  }
  // The row height can change once there is an item to measure, so the layout has to ask for the
  // size hint again.
  updateGeometry();
}

std::vector<bool> TCheckStrip::Checks() const {
  std::vector<bool> checks;
  for (int row = 0; row < count(); ++row)
    checks.push_back(item(row)->checkState() == Qt::Checked);
  return checks;
}

void TCheckStrip::SetChecks(const std::vector<bool>& checks) {
  for (int row = 0; row < count(); ++row) {
    // With three items and one mark, rows 1 and 2 fail the size test before the vector is indexed
    // and become unchecked.
    const bool checked =
        static_cast<std::size_t>(row) < checks.size() && checks[static_cast<std::size_t>(row)];
    item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

// Without items yet, a line of text and the margins of an item around it.
int TCheckStrip::RowHeight() const {
  const int text = fontMetrics().height() + 6;
  return count() > 0 ? std::max(sizeHintForRow(0), text) : text;
}

QSize TCheckStrip::sizeHint() const {
  // The scroll bar's height is counted even while it is hidden, so that its appearance does not
  // cut into the row.
  const int height = RowHeight() + horizontalScrollBar()->sizeHint().height() + 2 * frameWidth();
  return {QListWidget::sizeHint().width(), height};
}

QSize TCheckStrip::minimumSizeHint() const {
  return {QListWidget::minimumSizeHint().width(), sizeHint().height()};
}

}  // namespace vorbel
