// One request of a function that no page polls (TReqPurpose::rpFunction) to the current device,
// and the answer it got: what the commands of those functions share.
#pragma once

#include <optional>
#include <span>

#include "cli/cli_session.h"
#include "engine/que_ports.h"
#include "engine/unit_types.h"

namespace vorbel::cli {

struct TFunctionAnswer {
  TWaitEnd End = TWaitEnd::weDone;
  std::optional<TRequestEnd> Request;  // how the request ended, when it did
  TBytes Answer;                       // function code and data, an exception reply too
};

// Queues the request, waits for its end and hands back the answer; nothing is reported. The
// session's Verdict(End) is the exit code of a command that needs the answer's data.
TFunctionAnswer ExchangeFunction(TCliSession& session, TBytes pdu);

}  // namespace vorbel::cli
