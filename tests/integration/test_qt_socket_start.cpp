// Connection attempts that fail, over the Qt socket: a port where nobody listens, and texts
// that give the socket nothing to connect to.
#include <gtest/gtest.h>

#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/unit_messages.h"
#include "links/unit_tcplink.h"
#include "platform/qt_socket.h"
#include "support/loopback_port.h"
#include "support/recording_tcp_host.h"

namespace vorbel {
namespace {

using Log = std::vector<std::string>;

TEST(QtSocketAttempt, RefusedConnectionEndsOfflineWithTheQueueCleared) {
  const test::TRefusingPort port;
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);

  link.Connect("127.0.0.1", std::to_string(port.Port()));
  EXPECT_TRUE(host.Log.empty()) << "the outcome is reported by the event loop";
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.Log.size() >= 4; }, 10000));
  EXPECT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1", "SetOnline 0",
                           "ErrorLine Не удаётся подключиться: соединение отклонено"}));
}

struct TStartCase {
  const char* Name;
  const char* Host;
  const char* Port;
  const char* Error;
  friend void PrintTo(const TStartCase& row, std::ostream* out) { *out << row.Name; }
};

class QtSocketStart : public ::testing::TestWithParam<TStartCase> {};

// The socket layer refuses before anything goes on the network: its text in an error box, and
// the link never comes online.
TEST_P(QtSocketStart, ShowsTheSocketTextAndStaysOffline) {
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);

  link.Connect(GetParam().Host, GetParam().Port);
  EXPECT_EQ(host.Log, (Log{std::string("Error ") + GetParam().Error}));
  QCoreApplication::processEvents();
  EXPECT_FALSE(host.Online);
  EXPECT_EQ(host.Log.size(), 1u);
}

const TStartCase kStartCases[] = {
    {"EmptyHost", "", "502", "Не удаётся подключиться: не задано имя или адрес узла"},
    {"EmptyBrackets", "[]", "502", "Не удаётся подключиться: не задано имя или адрес узла"},
    {"EmptyPort", "127.0.0.1", "", "Не удаётся подключиться: \"\" не является номером TCP-порта"},
    {"PortNotNumeric", "127.0.0.1", "modbus",
     "Не удаётся подключиться: \"modbus\" не является номером TCP-порта"},
    {"PortZero", "127.0.0.1", "0", "Не удаётся подключиться: \"0\" не является номером TCP-порта"},
    {"PortAbove65535", "127.0.0.1", "65536",
     "Не удаётся подключиться: \"65536\" не является номером TCP-порта"},
    {"PortNegative", "127.0.0.1", "-1",
     "Не удаётся подключиться: \"-1\" не является номером TCP-порта"},
    {"PortWithTrailingText", "127.0.0.1", "502x",
     "Не удаётся подключиться: \"502x\" не является номером TCP-порта"},
};

INSTANTIATE_TEST_SUITE_P(Texts, QtSocketStart, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<TStartCase>& row) {
                           return std::string(row.param.Name);
                         });

// The texts are numbered messages, so a translation gives them in its language.
TEST(QtSocketStartTranslated, TextsComeFromTheMessageList) {
  std::vector<std::string> texts(kMessageCount, "-");
  texts[msg::CannotConnect] = "Cannot connect";
  texts[msg::NoHost] = "no host name or address given";
  texts[msg::NotATcpPort] = "is not a TCP port number";
  SetMessageTexts(texts);
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);
  link.Connect("", "502");
  link.Connect("127.0.0.1", "modbus");
  ResetMessageTexts();
  EXPECT_EQ(host.Log, (Log{"Error Cannot connect: no host name or address given",
                           "Error Cannot connect: \"modbus\" is not a TCP port number"}));
}

// The name is judged only when it is resolved, so the refusal comes from the event loop. A name
// with blanks in it is refused by the resolver before any query leaves the machine.
TEST(QtSocketAttempt, HostNameThatCannotBeResolvedShowsTheSocketTextAndStaysOffline) {
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);

  link.Connect("no such host", "502");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !host.Log.empty(); }, 10000));
  ASSERT_EQ(host.Log.size(), 1u);
  EXPECT_EQ(host.Log[0], "Error Не удаётся подключиться: узел не найден");
  EXPECT_FALSE(host.Online);
}

// A Modbus device is reached straight, as the command-line program reaches it: a proxy that the
// desktop names for web traffic would carry the link elsewhere, or nowhere.
TEST(QtSocketAttempt, AProxyOfTheEnvironmentIsNotUsed) {
  const test::TRefusingPort proxy;
  const std::string proxyUrl = "socks5://127.0.0.1:" + std::to_string(proxy.Port());
  const char* const names[] = {"all_proxy", "ALL_PROXY", "http_proxy", "https_proxy"};
  for (const char* name : names)
    setenv(name, proxyUrl.c_str(), 1);
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);

  link.Connect("no such host", "502");
  const bool ended = QTest::qWaitFor([&] { return !host.Log.empty(); }, 10000);
  for (const char* name : names)
    unsetenv(name);
  ASSERT_TRUE(ended);
  EXPECT_EQ(host.Log, (Log{"Error Не удаётся подключиться: узел не найден"}));
}

// Blanks around the number are no reason to refuse: the operator may type "host: 1502".
TEST(QtSocketAttempt, PortTextWithBlanksAroundTheNumberIsAccepted) {
  const test::TRefusingPort port;
  TQtSocket socket;
  test::TRecordingTcpHost host;
  TTcpLink link(socket, host);

  link.Connect("127.0.0.1", " " + std::to_string(port.Port()) + " ");
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.Log.size() >= 4; }, 10000));
  EXPECT_EQ(host.Log, (Log{"ClearQueue", "SetOnline 1", "SetOnline 0",
                           "ErrorLine Не удаётся подключиться: соединение отклонено"}));
}

}  // namespace
}  // namespace vorbel
