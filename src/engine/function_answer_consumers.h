// The queue hands the answers of rpFunction requests to one consumer; this one passes each on to
// several, in the order given (the identification view, the register-range scan). Each takes
// only the answers to its own requests.
#pragma once

#include <utility>
#include <vector>

#include "engine/que_ports.h"

namespace vorbel {

class TFunctionAnswerConsumers final : public IFunctionAnswers {
 public:
  explicit TFunctionAnswerConsumers(std::vector<IFunctionAnswers*> consumers)
      : FConsumers(std::move(consumers)) {}
  void AcceptFunctionAnswer(const TPack& request, std::span<const std::uint8_t> answer) override {
    for (IFunctionAnswers* consumer : FConsumers)
      consumer->AcceptFunctionAnswer(request, answer);
  }

 private:
  std::vector<IFunctionAnswers*> FConsumers;
};

}  // namespace vorbel
