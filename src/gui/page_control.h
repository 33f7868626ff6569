// A page control whose tabs can be marked (TPageTabBar); the window's PageControl1.
#pragma once

#include <QTabWidget>

#include "gui/page_tab_bar.h"

namespace vorbel {

class TPageControl : public QTabWidget {
  Q_OBJECT

 public:
  explicit TPageControl(QWidget* parent = nullptr);

  TPageTabBar* MarkTabBar() const { return FTabBar; }

 private:
  TPageTabBar* FTabBar;
};

}  // namespace vorbel
