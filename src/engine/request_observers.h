// The queue tells one observer of each request's end; this one passes it on to several, in the
// order given (the register tabs' CSV rows, the configurator's write summary).
#pragma once

#include <utility>
#include <vector>

#include "engine/que_ports.h"

namespace vorbel {

class TRequestObservers final : public IRequestObserver {
 public:
  explicit TRequestObservers(std::vector<IRequestObserver*> observers)
      : FObservers(std::move(observers)) {}
  void RequestEnded(const TPack& request, TRequestEnd end) override {
    for (IRequestObserver* observer : FObservers)
      observer->RequestEnded(request, end);
  }

 private:
  std::vector<IRequestObserver*> FObservers;
};

}  // namespace vorbel
