#include "links/connect_failure.h"

#include "engine/unit_messages.h"

namespace vorbel {

namespace {

int ReasonMessage(TConnectFailure failure) {
  switch (failure) {
    case TConnectFailure::cfRefused:
      return msg::ConnectRefused;
    case TConnectFailure::cfUnreachable:
      return msg::HostUnreachable;
    case TConnectFailure::cfTimedOut:
      return msg::ConnectTimedOut;
    case TConnectFailure::cfOther:
      break;
  }
  return msg::NoConnection;
}

}  // namespace

std::string HostNotFoundText() {
  return MessageText(msg::CannotConnect) + ": " + MessageText(msg::HostNotFound);
}

std::string ConnectFailureText(TConnectFailure failure) {
  return MessageText(msg::CannotConnect) + ": " + MessageText(ReasonMessage(failure));
}

}  // namespace vorbel
