// Stands between a socket and its link to count the reads that the bytes came in.
#pragma once

#include <string>

#include "links/socket.h"
#include "links/unit_tcplink.h"

namespace vorbel::test {

// Puts itself in the link's place as receiver of the socket's events, forwards each event to the
// link unchanged and counts the data events on the way. Two frames that arrive in one data event
// therefore count as one read. The count rises before the link handles the bytes. The socket and
// the link are held by reference and must outlive the counter, whose destructor makes the link the
// receiver again.
class TReadCounter final : public ISocketEvents {
 public:
  TReadCounter(ISocket& socket, TTcpLink& link) : FSocket(socket), FLink(link) {
    FSocket.SetEvents(this);
  }
  ~TReadCounter() override { FSocket.SetEvents(&FLink); }
  TReadCounter(const TReadCounter&) = delete;
  TReadCounter& operator=(const TReadCounter&) = delete;

  void WSocketSessionConnected() override { FLink.WSocketSessionConnected(); }
  void WSocketConnectFailed(TConnectFailure failure) override {
    FLink.WSocketConnectFailed(failure);
  }
  void WSocketTlsFailed(TTlsFailure failure, const std::string& detail) override {
    FLink.WSocketTlsFailed(failure, detail);
  }
  void WSocketStartFailed(const std::string& text) override { FLink.WSocketStartFailed(text); }
  void WSocketSessionClosed() override { FLink.WSocketSessionClosed(); }
  void WSocketDataAvailable(const TBytes& data) override {
    ++Reads;
    FLink.WSocketDataAvailable(data);
  }

  int Reads = 0;

 private:
  ISocket& FSocket;
  TTcpLink& FLink;
};

}  // namespace vorbel::test
