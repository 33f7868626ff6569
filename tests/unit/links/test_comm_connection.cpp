// The connection family's rules without a device: opening and closing with their notifications,
// loading, the logger and the logging of the bytes written and read.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "links/Connect.h"

namespace vorbel {
namespace {

using TLog = std::vector<std::string>;

// Notifications and virtual calls write into one log, so a single comparison checks their order.
// The log is held by reference and must outlive the connection, because closing in the destructor
// still writes to it.
class TFakeConnection : public TConnection {
 public:
  explicit TFakeConnection(TLog& log) : FLog(log) {
    BeforeOpen = [this](TConnection&) { FLog.push_back("BeforeOpen"); };
    AfterOpen = [this](TConnection&) { FLog.push_back("AfterOpen"); };
    BeforeClose = [this](TConnection&) { FLog.push_back("BeforeClose"); };
    AfterClose = [this](TConnection&) { FLog.push_back("AfterClose"); };
  }
  // Closing has to happen in this destructor: once the base destructor runs, the DoClose of this
  // class can no longer be reached by a virtual call.
  ~TFakeConnection() override { CloseForDestroy(); }
  bool FailOpen = false;

 protected:
  void DoOpen() override {
    FLog.push_back("DoOpen");
    // The entry is logged before the throw, so a failed attempt can be seen in the log.
    if (FailOpen) throw std::runtime_error("no device");
  }
  void DoClose() override { FLog.push_back("DoClose"); }

 private:
  TLog& FLog;
};

TEST(Connection, OpensAndClosesOnceWithTheNotificationsAround) {
  TLog log;
  TFakeConnection c(log);
  c.Open();
  // Opening while open and closing while closed do nothing, so each entry is expected once.
  c.Open();
  EXPECT_TRUE(c.Active());
  c.Close();
  c.Close();
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(log,
            (TLog{"BeforeOpen", "DoOpen", "AfterOpen", "BeforeClose", "DoClose", "AfterClose"}));
}

TEST(Connection, AFailedOpenClosesAgainAndPassesTheErrorOn) {
  TLog log;
  TFakeConnection c(log);
  c.FailOpen = true;
  EXPECT_THROW(c.Open(), std::runtime_error);
  EXPECT_FALSE(c.Active());
  // DoClose runs after the failure so that a partly opened device can be released. AfterOpen and
  // the closing notifications are left out, since the connection never became active.
  EXPECT_EQ(log, (TLog{"BeforeOpen", "DoOpen", "DoClose"}));
}

TEST(Connection, WhileLoadingOpeningIsOnlyRemembered) {
  TLog log;
  TFakeConnection c(log);
  c.BeginLoading();
  c.Open();
  EXPECT_FALSE(c.Active());
  EXPECT_TRUE(log.empty());
  // Loaded carries out the opening asked for since BeginLoading, with the usual notifications.
  c.Loaded();
  EXPECT_TRUE(c.Active());
  EXPECT_EQ(log, (TLog{"BeforeOpen", "DoOpen", "AfterOpen"}));
}

TEST(Connection, DestroyingClosesWithoutNotifications) {
  TLog log;
  {
    TFakeConnection c(log);
    c.Open();
    // Clearing the log here leaves only what the destructor adds at the end of the block.
    log.clear();
  }
  EXPECT_EQ(log, (TLog{"DoClose"}));
}

TEST(Connection, CheckInactiveRaisesWhileActive) {
  TLog log;
  TFakeConnection c(log);
  EXPECT_NO_THROW(c.CheckInactive());
  c.Open();
  // The exception is caught by hand because its text is checked as well as its type.
  try {
    c.CheckInactive();
    ADD_FAILURE() << "no exception";
  } catch (const EConnectError& e) {
    EXPECT_STREQ(e.what(), "Connection is active");
  }
}

class TListLogger : public TLogger {
 public:
  ~TListLogger() override { CloseForDestroy(); }
  TLog Lines;
  bool FailWrite = false;
  int Opens = 0;

 protected:
  void DoOpen() override { ++Opens; }
  void DoClose() override {}
  void WriteLog(const std::string& text) override {
    // The throw comes before the line is stored, so a failed write leaves Lines unchanged.
    if (FailWrite) throw std::runtime_error("disk full");
    Lines.push_back(text);
  }
  std::string FormatLog(const std::string& aLogName, std::uint8_t aChannel,
                        const std::string& aText) override {
    return aLogName + "/" + std::to_string(aChannel) + "/" + aText;
  }
};

TEST(Logger, LogsOnlyWhenActiveOrOpeningByItself) {
  TListLogger logger;
  // A closed logger that may not open by itself drops the line without an error.
  logger.Log("port", 1, "lost");
  EXPECT_TRUE(logger.Lines.empty());

  logger.SetAutoOpen(true);
  logger.Log("port", 1, "auto");
  EXPECT_FALSE(logger.Active()) << "the logger closes again after the line";

  logger.Open();
  // The setting can be changed only while the logger is closed; otherwise it raises.
  EXPECT_THROW(logger.SetAutoOpen(false), EConnectError);
  logger.Log("port", 2, "open");
  EXPECT_TRUE(logger.Active());
  EXPECT_EQ(logger.Lines, (TLog{"port/1/auto", "port/2/open"}));
}

TEST(Logger, AcceptChannelFiltersAndFailuresGoToOnException) {
  TListLogger logger;
  logger.SetAutoOpen(true);
  // The callback answers through its reference argument; here only channel 1 is let through.
  logger.AcceptChannel = [](TLogger&, const std::string&, std::uint8_t channel, bool& accept) {
    accept = channel == 1;
  };
  std::string failure;
  logger.OnException = [&](TLogger&, const std::exception& e, const std::string& name,
                           std::uint8_t channel, const std::string& text) {
    failure = std::string(e.what()) + " " + name + " " + std::to_string(channel) + " " + text;
  };
  logger.Log("port", 2, "refused");
  logger.FailWrite = true;
  // Log catches the error of the write and hands it to OnException together with the line's name,
  // channel and text, so the caller sees no exception.
  EXPECT_NO_THROW(logger.Log("port", 1, "bytes"));
  EXPECT_EQ(failure, "disk full port 1 bytes");
  EXPECT_FALSE(logger.Active()) << "the state before the line is restored after a failure too";
  EXPECT_TRUE(logger.Lines.empty());
}

// A byte stream in memory that hands out at most ReadLimit bytes a read.
class TMemoryStream : public TCommunicationConnection {
 public:
  ~TMemoryStream() override { CloseForDestroy(); }
  TBytes Written;
  TBytes Input;
  // The small limit makes a read return less than was asked for, as a device may do.
  std::int32_t ReadLimit = 2;

  std::int32_t InQueCount() override { return static_cast<std::int32_t>(Input.size()); }
  void PurgeIn() override { Input.clear(); }
  void PurgeOut() override {}
  std::int32_t Write(const void* Buffer, std::int32_t Size) override {
    const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
    Written.insert(Written.end(), bytes, bytes + Size);
    return Size;
  }
  std::int32_t Read(void* Buffer, std::int32_t Size) override {
    // The smallest of the three counts wins: asked for 5 with 3 bytes waiting and a limit of 2, it
    // hands out 2 and leaves z in the input.
    const auto n = static_cast<std::size_t>(std::min({Size, ReadLimit, InQueCount()}));
    std::copy_n(Input.begin(), n, static_cast<std::uint8_t*>(Buffer));
    Input.erase(Input.begin(), Input.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<std::int32_t>(n);
  }

 protected:
  void DoOpen() override {}
  void DoClose() override {}
};

TEST(CommunicationConnection, WritesAndReadsStringsAndLogsThemOnTheirChannels) {
  TListLogger logger;
  logger.Open();
  TMemoryStream stream;
  stream.Logger = &logger;
  stream.LogName = "COM1";
  // The callback changes only the text that is logged: the exclamation mark appears in the
  // logger's lines but neither in the bytes written nor in those read.
  stream.OnFormatLog = [](TConnection&, std::uint8_t, std::string& text) { text += "!"; };
  stream.Input = {'x', 'y', 'z'};

  EXPECT_EQ(stream.WriteString({'a', 'b'}), 2);
  TBytes got;
  stream.ReadString(5, got);
  EXPECT_EQ(got, (TBytes{'x', 'y'})) << "cut to the count read";
  EXPECT_EQ(stream.Written, (TBytes{'a', 'b'}));
  // Written bytes are logged on channel 1 and read bytes on channel 2, under the stream's LogName.
  EXPECT_EQ(logger.Lines, (TLog{"COM1/1/ab!", "COM1/2/xy!"}));
}

}  // namespace
}  // namespace vorbel
