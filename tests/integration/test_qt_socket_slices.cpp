// A burst of answers over the Qt socket: a peer writes 64 KB at once, which the kernel holds
// before the event loop looks. The socket hands it on in slices of at most kSliceBytes, and the
// event loop runs between two slices, so that its other events are not held up by the handling
// of a whole burst; the bytes arrive complete and in order, and the end of the connection after
// them is still reported.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "burst_slices.h"
#include "platform/qt_socket.h"

namespace vorbel {
namespace {

constexpr int kWaitMs = 10000;
constexpr std::size_t kBurstBytes = 64 * 1024;

// Listens on a free loopback port; its thread accepts one connection, writes the burst in one
// blocking send and closes.
class TBurstPeer {
 public:
  TBurstPeer() {
    FListener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(FListener, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(FListener, 1);
    ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size);
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this] {
      const int connection = ::accept(FListener, nullptr, nullptr);
      if (connection < 0) return;
      std::size_t sent = 0;
      while (sent < Burst.size()) {
        const ssize_t count = ::send(connection, Burst.data() + sent, Burst.size() - sent, 0);
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
      }
      Written = true;
      ::close(connection);
    });
  }
  ~TBurstPeer() {
    ::shutdown(FListener, SHUT_RDWR);
    FThread.join();
    ::close(FListener);
  }
  TBurstPeer(const TBurstPeer&) = delete;
  TBurstPeer& operator=(const TBurstPeer&) = delete;

  std::uint16_t Port() const { return FPort; }

  const TBytes Burst = test::BurstBytes(kBurstBytes);
  std::atomic<bool> Written = false;

 private:
  int FListener = -1;
  std::uint16_t FPort = 0;
  std::thread FThread;
};

// Records the data events with the count of event loop turns seen so far.
class TSliceRecorder final : public ISocketEvents {
 public:
  void WSocketSessionConnected() override { Connected = true; }
  void WSocketConnectFailed(TConnectFailure) override {}
  void WSocketTlsFailed(TTlsFailure, const std::string&) override {}
  void WSocketStartFailed(const std::string&) override {}
  void WSocketSessionClosed() override { Closed = true; }
  void WSocketDataAvailable(const TBytes& data) override {
    Received.insert(Received.end(), data.begin(), data.end());
    Slices.push_back({data.size(), Turns});
  }

  bool Connected = false;
  bool Closed = false;
  TBytes Received;
  std::vector<test::TSlice> Slices;
  int Turns = 0;
};

TEST(QtSocketSlices, ABurstIsHandedOnInSlicesWithTheEventLoopBetween) {
  TBurstPeer peer;
  TQtSocket socket;
  TSliceRecorder events;
  socket.SetEvents(&events);
  socket.Connect("127.0.0.1", std::to_string(peer.Port()));
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.Connected; }, kWaitMs));
  // The whole burst waits in the kernel before the event loop looks again.
  for (int i = 0; i < kWaitMs && !peer.Written; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(peer.Written);

  const test::TTurnCounter turns(events.Turns);
  ASSERT_TRUE(QTest::qWaitFor([&] { return events.Closed; }, kWaitMs))
      << events.Received.size() << " of " << kBurstBytes << " bytes";
  EXPECT_EQ(events.Received, peer.Burst);
  test::ExpectSlicesWithTurnsBetween(events.Slices);
}

}  // namespace
}  // namespace vorbel
