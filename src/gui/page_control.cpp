#include "gui/page_control.h"

namespace vorbel {

// The tab bar must be in place before the first page is added.
TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent), FTabBar(new TPageTabBar(this)) {
  setTabBar(FTabBar);
}

}  // namespace vorbel
