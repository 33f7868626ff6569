// The window's side of the ping check box and of the "Поиск" page: the two clicks that start
// the ping and start or stop the device search of the queue.
#pragma once

#include "engine/unit_que.h"
#include "view/main_view.h"

namespace vorbel {

class TSearchPage {
 public:
  TSearchPage(IMainView& view, TQue& que);
  TSearchPage(const TSearchPage&) = delete;
  TSearchPage& operator=(const TSearchPage&) = delete;

  // The toggle SearchButton after a press. Down: searches SFromEdit..SToEdit when the first is
  // below the last, otherwise does nothing and leaves the button down. Up: stops the search and
  // lets the probe in flight finish.
  void SearchButtonClick();

  // "Ping func. " after a click: ticked queues a ping, unticked queues nothing more.
  void CheckBox1Click();

 private:
  IMainView& FView;
  TQue& FQue;
};

}  // namespace vorbel
