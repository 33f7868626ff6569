/*
 * Builds the texts for failed connections: a common beginning, a colon and the reason that the
 * ReasonMessage overload for the failure's type picks from the message table.
 */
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
    // Leaves the switch for the general message below, which also serves a value outside the
    // enumeration.
    case TConnectFailure::cfOther:
      break;
  }
  return msg::NoConnection;
}

int ReasonMessage(TTlsFailure failure) {
  switch (failure) {
    case TTlsFailure::tfFiles:
      return msg::TlsFilesUnusable;
    case TTlsFailure::tfCertificate:
      return msg::TlsCertificateRefused;
    case TTlsFailure::tfHandshake:
      // A failed handshake shares the fallback, so any unlisted value reads as one too.
      break;
  }
  return msg::TlsHandshakeFailed;
}

}  // namespace

std::string HostNotFoundText() {
  return MessageText(msg::CannotConnect) + ": " + MessageText(msg::HostNotFound);
}

std::string ConnectFailureText(TConnectFailure failure) {
  return MessageText(msg::CannotConnect) + ": " + MessageText(ReasonMessage(failure));
}

std::string TlsFailureText(TTlsFailure failure, const std::string& detail) {
  std::string text = MessageText(msg::CannotConnect) + ": " + MessageText(ReasonMessage(failure));
  // Without a detail the text ends after the reason, with no empty brackets.
  if (!detail.empty()) text += " (" + detail + ")";
  return text;
}

}  // namespace vorbel
