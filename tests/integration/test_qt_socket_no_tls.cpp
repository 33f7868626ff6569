// The Qt socket where Qt's TLS backend cannot be loaded: a secured link is refused with the
// reason, never carried on in plain text. The program runs alone, since Qt loads its TLS backend
// once for the process: here no plug-in folder is left to load one from.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <string>

#include "platform/qt_socket.h"
#include "support/recording_tcp_host.h"

namespace vorbel {
namespace {

// Nothing listens or need listen: the attempt must end before any connection is made.
TEST(QtSocketWithoutTls, ASecuredLinkIsRefusedWithTheReason) {
  QCoreApplication::setLibraryPaths({});
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.SetTls(TTlsSettings{});
  link.Connect("127.0.0.1", "802");
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.Log.size() >= 4; }, 10000));
  for (int turn = 0; turn < 20; ++turn)
    QCoreApplication::processEvents();
  ASSERT_EQ(host.Log.size(), 4u);
  EXPECT_EQ(host.Log[3],
            "ErrorLine Не удаётся подключиться: защищённое соединение не установлено (Qt has no "
            "TLS 1.2 backend: its OpenSSL plug-in did not load)");
  EXPECT_FALSE(host.Online);
}

}  // namespace
}  // namespace vorbel
