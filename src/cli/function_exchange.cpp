/*
 * Sends one function request and catches its answer by taking the place of the queue's answer
 * receiver while it waits.
 */
#include "cli/function_exchange.h"

namespace vorbel::cli {
namespace {

class TLastAnswer final : public IFunctionAnswers {
 public:
  void AcceptFunctionAnswer(const TPack&, std::span<const std::uint8_t> answer) override {
    Answer.assign(answer.begin(), answer.end());
  }
  TBytes Answer;
};

}  // namespace

TFunctionAnswer ExchangeFunction(TCliSession& session, TBytes pdu) {
  TLastAnswer last;
  TQue& que = session.Form().Que();
  IFunctionAnswers* const before = que.Functions;
  que.Functions = &last;
  session.Tally().Start(TReqPurpose::rpFunction, false);
  que.Enqueue(std::move(pdu), session.DeviceAddr(), 0, TReqPurpose::rpFunction);
  TFunctionAnswer exchange;
  exchange.End = session.WaitForTally(1);
  // The receiver is a local of this call, so the queue must stop pointing to it before the return,
  // however the wait ended.
  que.Functions = before;
  exchange.Request = session.Tally().Last();
  exchange.Answer = std::move(last.Answer);
  return exchange;
}

}  // namespace vorbel::cli
