// The TCP link over the Qt socket against a pymodbus slave on the loopback: the cases every socket
// meets.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>

#include "platform/qt_socket.h"
#include "support/link_against_peer.h"

namespace vorbel {
namespace {

// The Qt socket on the test's event loop, for the cases against the peer.
class TQtRig {
 public:
  ISocket& Socket() { return FSocket; }
  template <typename TCondition>
  bool WaitUntil(const TCondition& condition) {
    return QTest::qWaitFor(condition, static_cast<int>(test::kPeerWait.count()));
  }
  void RunFor(std::chrono::milliseconds time) { QTest::qWait(static_cast<int>(time.count())); }

 private:
  TQtSocket FSocket;
};

}  // namespace
}  // namespace vorbel

// In the suite's own namespace, where its registration lives.
namespace vorbel::test {
INSTANTIATE_TYPED_TEST_SUITE_P(QtSocket, LinkAgainstPeer, TQtRig);
}  // namespace vorbel::test
