// The tab bar of the window's pages: a marked tab is drawn filled solid grey with its caption,
// which tells the operator that the page has news (the "Ошибки" page after an error line).
#pragma once

#include <QColor>
#include <QTabBar>
#include <set>

namespace vorbel {

class TPageTabBar : public QTabBar {
  Q_OBJECT

 public:
  static inline const QColor kMarkColour{128, 128, 128};

  explicit TPageTabBar(QWidget* parent = nullptr);

  void SetMarked(int index, bool marked);
  bool IsMarked(int index) const { return FMarked.count(index) != 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::set<int> FMarked;
};

}  // namespace vorbel
