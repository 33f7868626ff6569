// A socket without a network for the link's tests: records what the link asks of it and lets a
// test play the network's side (the handshake, a refusal, the peer closing, arriving bytes).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/unit_types.h"
#include "links/socket.h"

namespace vorbel::test {

class TFakeSocket final : public ISocket {
 public:
  void SetEvents(ISocketEvents* events) override { Events = events; }
  void SetTransport(TSocketTransport transport) override { Transport = transport; }
  void SetTls(std::optional<TTlsSettings> tls) override { Tls = std::move(tls); }
  void Connect(const std::string& host, const std::string& port) override {
    Calls.push_back("Connect " + host + " " + port);
  }
  // Keeps the contract of a real socket: closing a standing connection reports it closed.
  void Close() override {
    Calls.push_back("Close");
    if (std::exchange(Connected, false)) Events->WSocketSessionClosed();
  }
  void Send(const TBytes& bytes) override { Sent.push_back(bytes); }

  // The network's side.
  void Accept() {
    Connected = true;
    Events->WSocketSessionConnected();
  }
  void Refuse(TConnectFailure failure = TConnectFailure::cfRefused) {
    Events->WSocketConnectFailed(failure);
  }
  void FailTls(TTlsFailure failure, const std::string& detail) {
    Events->WSocketTlsFailed(failure, detail);
  }
  void FailStart(const std::string& errorText) { Events->WSocketStartFailed(errorText); }
  void PeerCloses() {
    Connected = false;
    Events->WSocketSessionClosed();
  }
  void Receive(const TBytes& bytes) { Events->WSocketDataAvailable(bytes); }

  ISocketEvents* Events = nullptr;
  TSocketTransport Transport = TSocketTransport::stStream;
  std::optional<TTlsSettings> Tls;
  bool Connected = false;
  std::vector<std::string> Calls;
  std::vector<TBytes> Sent;
};

}  // namespace vorbel::test
