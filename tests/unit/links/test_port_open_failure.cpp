// The reason on the error page when a serial port does not open: the usual system errors in the
// operator's language, with the port as typed and the device it stands for; any other error in
// the system's words.
#include "links/port_open_failure.h"

#include <fcntl.h>
#include <grp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/unit_messages.h"

namespace vorbel {
namespace {

// The message list is program-wide; every test starts and ends without one.
class PortOpenFailure : public ::testing::Test {
 protected:
  void SetUp() override { ResetMessageTexts(); }
  void TearDown() override { ResetMessageTexts(); }
};

TEST_F(PortOpenFailure, EachErrorReadsAsItsReason) {
  struct TRow {
    const char* Port;
    int ErrorCode;
    const char* Function;
    const char* Group;
    std::string Text;
  };
  const std::string io = std::strerror(EIO);
  const std::vector<TRow> rows{
      {"/dev/ttyUSB0", EACCES, "open", "dialout",
       "Нет доступа к порту: /dev/ttyUSB0. Пользователь должен входить в группу dialout"},
      {"/dev/ttyUSB0", EPERM, "open", "", "Нет доступа к порту: /dev/ttyUSB0"},
      {"/dev/ttyNOPE", ENOENT, "open", "", "Нет такого порта: /dev/ttyNOPE"},
      {"COM3", ENODEV, "open", "", "Нет такого порта: COM3 (/dev/ttyS2)"},
      {"/dev/ttyS4", ENXIO, "open", "", "Нет такого порта: /dev/ttyS4"},
      {"/dev/ttyUSB0", EWOULDBLOCK, "flock", "", "Порт занят другой программой: /dev/ttyUSB0"},
      {"/dev/ttyUSB0", EBUSY, "open", "", "Порт занят другой программой: /dev/ttyUSB0"},
      {"/dev/null", ENOTTY, "ioctl(TIOCEXCL)", "", "Это не последовательный порт: /dev/null"},
      {"/tmp", EISDIR, "open", "", "Это не последовательный порт: /tmp"},
      {"/dev/ttyS0", EIO, "open", "", "Порт не открывается: /dev/ttyS0: " + io},
      // Only the lock makes EWOULDBLOCK mean another program.
      {"/dev/ttyS0", EWOULDBLOCK, "write", "",
       "Порт не открывается: /dev/ttyS0: " + std::string(std::strerror(EWOULDBLOCK))},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(PortOpenFailureText(row.Port, row.ErrorCode, row.Function, row.Group), row.Text);
  }
}

TEST_F(PortOpenFailure, ATranslationGivesTheReasonsInItsLanguage) {
  std::vector<std::string> texts(kMessageCount, "-");
  texts[msg::PortNoAccess] = "No access to the port";
  texts[msg::PortGroupHint] = "The user must be a member of the group";
  texts[msg::PortMissing] = "No such port";
  SetMessageTexts(texts);
  EXPECT_EQ(PortOpenFailureText("/dev/ttyUSB0", EACCES, "open", "uucp"),
            "No access to the port: /dev/ttyUSB0. The user must be a member of the group uucp");
  EXPECT_EQ(PortOpenFailureText("/dev/ttyNOPE", ENOENT, "open", ""), "No such port: /dev/ttyNOPE");
}

TEST(DeviceGroup, IsTheGroupThatOwnsTheFile) {
  char path[] = "/tmp/vorbel-group-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  close(file);
  const group* own = getgrgid(getegid());
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(DeviceGroupName(path), own->gr_name);
  unlink(path);
  EXPECT_EQ(DeviceGroupName(path), "") << "no file, no group";
}

}  // namespace
}  // namespace vorbel
