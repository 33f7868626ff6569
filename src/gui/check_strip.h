// A check list in one row: the items side by side, each with its check mark, scrolled sideways
// when the row is narrower than they are. Space toggles the current item, as a click on its box.
#pragma once

#include <QListWidget>
#include <string>
#include <vector>

namespace vorbel {

class TCheckStrip : public QListWidget {
  Q_OBJECT

 public:
  explicit TCheckStrip(QWidget* parent = nullptr);

  std::vector<std::string> Texts() const;
  // Every item unchecked.
  void SetTexts(const std::vector<std::string>& texts);
  std::vector<bool> Checks() const;
  // Marks beyond the items are ignored, missing ones uncheck.
  void SetChecks(const std::vector<bool>& checks);

  // One row of items and the sideways scroll bar, whatever the items' font.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int RowHeight() const;
};

}  // namespace vorbel
