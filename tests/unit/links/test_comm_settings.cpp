// Line settings of the serial port component as the device keeps them, read back from a
// pseudo-terminal. A pseudo-terminal stores speed, stop bits, stick parity, flow control and the
// input flags as given, but always clears PARENB and forces 8 data bits; those two are not
// checked here.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <string>

#include "links/CommConnect.h"
#include "support/manual_dispatcher.h"
#include "support/pty_pair.h"

namespace vorbel {
namespace {

// Checks the kernel's own record of the line, a termios2 fetched with TCGETS2, after TComm has
// been told what to set. Device() reads it through the open port, while ReadBack on Pty.DeviceFd()
// reaches the same terminal when the port is closed, before Open or after Close. Several tests
// first use WriteSettings to put the terminal into a known or deliberately unfavourable state, so
// that a flag the port clears or restores can be seen to change. Settings made before Open take
// effect on opening, and those made on an open port at once.
termios2 ReadBack(int fd) {
  termios2 t{};
  EXPECT_EQ(ioctl(fd, TCGETS2, &t), 0);
  return t;
}

void WriteSettings(int fd, const termios2& t) {
  ASSERT_EQ(ioctl(fd, TCSETS2, &t), 0);
}

// Every bit in the mask must be set, so CLOCAL alone does not satisfy CLOCAL | CREAD. An empty
// mask gives true, which lets a table row hold 0 for nothing to check.
bool Has(tcflag_t flags, tcflag_t bits) {
  return (flags & bits) == bits;
}

class CommSettings : public ::testing::Test {
 protected:
  test::TManualDispatcher Dispatcher;
  test::TPtyPair Pty;
  TComm Comm{Dispatcher};

  void SetUp() override { Comm.SetDeviceName(Pty.Path()); }
  // Valid only while Comm is open: a closed port's Handle() is -1 and the ioctl fails.
  termios2 Device() { return ReadBack(Comm.Handle()); }
};

struct TSpeedRow {
  TBaudrate Rate;
  speed_t BitsPerSecond;
  tcflag_t Code;
};

// Linux has no B constant for 14400, 56000, 128000 and 256000, so these carry BOTHER and the speed
// itself shows in c_ospeed alone.
constexpr TSpeedRow kSpeedRows[] = {
    {TBaudrate::br110, 110, B110},          {TBaudrate::br300, 300, B300},
    {TBaudrate::br600, 600, B600},          {TBaudrate::br1200, 1200, B1200},
    {TBaudrate::br2400, 2400, B2400},       {TBaudrate::br4800, 4800, B4800},
    {TBaudrate::br9600, 9600, B9600},       {TBaudrate::br14400, 14400, BOTHER},
    {TBaudrate::br19200, 19200, B19200},    {TBaudrate::br38400, 38400, B38400},
    {TBaudrate::br56000, 56000, BOTHER},    {TBaudrate::br57600, 57600, B57600},
    {TBaudrate::br115200, 115200, B115200}, {TBaudrate::br128000, 128000, BOTHER},
    {TBaudrate::br256000, 256000, BOTHER},  {TBaudrate::br230400, 230400, B230400},
    {TBaudrate::br460800, 460800, B460800}, {TBaudrate::br921600, 921600, B921600},
};

TEST_F(CommSettings, EverySpeedIsAppliedAtOnceWhileOpen) {
  Comm.Open();
  for (const TSpeedRow& row : kSpeedRows) {
    SCOPED_TRACE(row.BitsPerSecond);
    EXPECT_EQ(BaudrateValue(row.Rate), static_cast<std::int32_t>(row.BitsPerSecond));
    EXPECT_EQ(BaudrateOf(static_cast<std::int32_t>(row.BitsPerSecond)), row.Rate);
    Comm.SetBaudrate(row.Rate);
    const termios2 t = Device();
    EXPECT_EQ(t.c_cflag & CBAUD, row.Code);
    EXPECT_EQ(t.c_ospeed, row.BitsPerSecond);
  }
}

TEST_F(CommSettings, SpeedsOutsideTheListHaveNoValue) {
  // 250000 lies close to 256000 but is not rounded to it; a speed has to match exactly.
  for (const std::int32_t speed : {0, -9600, 12345, 250000})
    EXPECT_FALSE(BaudrateOf(speed).has_value()) << speed;
}

TEST_F(CommSettings, OpeningAppliesANonStandardSpeed) {
  Comm.SetBaudrate(TBaudrate::br256000);
  Comm.Open();
  EXPECT_EQ(Device().c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER));
  EXPECT_EQ(Device().c_ospeed, 256000u);
}

TEST_F(CommSettings, ParityStopBitsAndCharacters) {
  struct TRow {
    TParity Parity;
    bool Odd;
    bool Stick;
  };
  // Stick parity: PARODD picks a parity bit of 1 (mark), its absence 0 (space).
  constexpr TRow kRows[] = {{TParity::paNone, false, false},
                            {TParity::paOdd, true, false},
                            {TParity::paEven, false, false},
                            {TParity::paMark, true, true},
                            {TParity::paSpace, false, true}};
  Comm.Open();
  // The order of the rows matters: even after odd shows PARODD being cleared, and space after mark
  // shows it cleared while CMSPAR stays. None and even expect the same two flags, since PARENB is
  // what separates them.
  for (const TRow& row : kRows) {
    SCOPED_TRACE(static_cast<int>(row.Parity));
    Comm.SetParity(row.Parity);
    const termios2 t = Device();
    EXPECT_EQ(Has(t.c_cflag, PARODD), row.Odd);
    EXPECT_EQ(Has(t.c_cflag, CMSPAR), row.Stick);
  }
  // termios has one flag for more than one stop bit, so sb15 and sb20 both end as CSTOPB.
  for (const auto& [bits, twoStopBits] :
       {std::pair{TStopbits::sb10, false}, std::pair{TStopbits::sb15, true},
        std::pair{TStopbits::sb20, true}}) {
    Comm.SetStopbits(bits);
    EXPECT_EQ(Has(Device().c_cflag, CSTOPB), twoStopBits) << static_cast<int>(bits);
  }
  Comm.SetXonChar(0x05);
  Comm.SetXoffChar(0x06);
  EXPECT_EQ(Device().c_cc[VSTART], 0x05);
  EXPECT_EQ(Device().c_cc[VSTOP], 0x06);
}

TEST_F(CommSettings, TheDefaultsAreRawNonBlockingAndIgnoreTheModemLines) {
  EXPECT_EQ(Comm.Baudrate(), TBaudrate::br9600);
  EXPECT_EQ(Comm.FlowControl(), TFlowControl::fcDefault);
  EXPECT_EQ(Comm.XonChar(), 17);
  EXPECT_EQ(Comm.XoffChar(), 19);
  EXPECT_EQ(Comm.ReadBufSize(), 4096);
  EXPECT_EQ(Comm.WriteBufSize(), 2048);
  Comm.Open();
  const termios2 t = Device();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | IXANY | IGNBRK), 0u);
  EXPECT_TRUE(Has(t.c_iflag, IGNPAR));
  EXPECT_TRUE(Has(t.c_cflag, CLOCAL | CREAD));
  // With VMIN and VTIME both 0, a read returns at once with whatever is there, even nothing.
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(CommSettings, FlowControlAndOptions) {
  struct TRow {
    const char* Name;
    TFlowControl Flow;
    TCommOptions Options;
    // Bits that must be on and bits that must be off after Open; a bit named in neither is not
    // checked.
    tcflag_t CflagSet, CflagClear, IflagSet, IflagClear;
  };
  using enum TCommOption;
  const TCommOptions all{coParityCheck, coDsrSensitivity, coIgnoreXOff, coErrorChar, coNullStrip};
  const TRow rows[] = {
      {"none clears every handshake",
       TFlowControl::fcNone,
       {},
       CLOCAL,
       CRTSCTS,
       IGNPAR,
       IXON | IXOFF | IXANY | INPCK | IGNBRK},
      // CTS and software handshakes add to the hardware handshake the driver has; only the
      // software one takes XON and XOFF.
      {"CTS", TFlowControl::fcCTS, {}, CRTSCTS, 0, 0, IXON | IXOFF | IXANY},
      {"software", TFlowControl::fcSoftware, {}, CRTSCTS, 0, IXON | IXOFF, IXANY},
      {"all options", TFlowControl::fcNone, all, 0, CLOCAL | CRTSCTS, INPCK | IXANY | IGNBRK,
       IGNPAR},
  };
  // The device starts with every handshake on, so that clearing shows.
  termios2 start = ReadBack(Pty.DeviceFd());
  start.c_cflag |= CRTSCTS;
  start.c_iflag |= IXON | IXOFF | IXANY;
  WriteSettings(Pty.DeviceFd(), start);
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    WriteSettings(Pty.DeviceFd(), start);
    // A fresh component per row: its destructor at the end of the pass frees the port for the next
    // one.
    TComm comm(Dispatcher);
    comm.SetDeviceName(Pty.Path());
    comm.SetFlowControl(row.Flow);
    comm.SetOptions(row.Options);
    comm.Open();
    const termios2 t = ReadBack(comm.Handle());
    EXPECT_TRUE(Has(t.c_cflag, row.CflagSet));
    EXPECT_EQ(t.c_cflag & row.CflagClear, 0u);
    EXPECT_TRUE(Has(t.c_iflag, row.IflagSet));
    EXPECT_EQ(t.c_iflag & row.IflagClear, 0u);
  }
}

// The hardware handshake stays as the driver has it; XON and XOFF, which a terminal starts with
// on Linux, would take 11h and 13h out of the answers.
TEST_F(CommSettings, DefaultFlowControlKeepsTheDriversHardwareHandshakeOnly) {
  termios2 start = ReadBack(Pty.DeviceFd());
  start.c_cflag |= CRTSCTS;
  start.c_iflag |= IXON | IXOFF | IXANY;
  WriteSettings(Pty.DeviceFd(), start);
  Comm.Open();
  EXPECT_TRUE(Has(Device().c_cflag, CRTSCTS));
  EXPECT_EQ(Device().c_iflag & (IXON | IXOFF | IXANY), 0u);
  // fcSoftware turns IXON and IXOFF on, so the return to fcDefault has something to clear.
  Comm.SetFlowControl(TFlowControl::fcSoftware);
  EXPECT_TRUE(Has(Device().c_iflag, IXON | IXOFF));
  Comm.SetFlowControl(TFlowControl::fcDefault);
  EXPECT_EQ(Device().c_iflag & (IXON | IXOFF), 0u) << "not left on by an earlier choice";
}

TEST_F(CommSettings, ClosingGivesTheDeviceItsSettingsBack) {
  termios2 start = ReadBack(Pty.DeviceFd());
  // The speed code is a field of several bits, so it is cleared before the new one is set: B38400
  // | B1200 would still read B38400.
  start.c_cflag &= ~static_cast<tcflag_t>(CBAUD);
  start.c_cflag |= B1200;
  start.c_lflag |= ICANON | ECHO;
  WriteSettings(Pty.DeviceFd(), start);
  Comm.SetBaudrate(TBaudrate::br128000);
  Comm.Open();
  // Proves that the port did change the line, without which the comparison after Close would mean
  // nothing.
  ASSERT_EQ(Device().c_ospeed, 128000u);
  Comm.Close();
  // Comm.Handle() is -1 by now, so the pair's own descriptor is used.
  const termios2 after = ReadBack(Pty.DeviceFd());
  EXPECT_EQ(after.c_cflag & CBAUD, static_cast<tcflag_t>(B1200));
  EXPECT_TRUE(Has(after.c_lflag, ICANON | ECHO));
}

TEST_F(CommSettings, SettingsThisSystemCannotCarryRaiseNamingTheRoutine) {
  struct TRow {
    const char* Name;
    TDatabits Databits;
    TFlowControl Flow;
    int ErrorCode;
  };
  // termios sizes a character at 5 to 8 bits, so four cannot be expressed; the refusal comes from
  // Open, as the setters accept both values on a closed port.
  constexpr TRow kRows[] = {{"four data bits", TDatabits::da4, TFlowControl::fcDefault, EINVAL},
                            {"DTR/DSR handshake", TDatabits::da8, TFlowControl::fcDTR, EOPNOTSUPP}};
  for (const TRow& row : kRows) {
    SCOPED_TRACE(row.Name);
    TComm comm(Dispatcher);
    comm.SetDeviceName(Pty.Path());
    comm.SetDatabits(row.Databits);
    comm.SetFlowControl(row.Flow);
    try {
      comm.Open();
      ADD_FAILURE() << "opened";
    } catch (const EComError& e) {
      EXPECT_EQ(e.ErrorCode(), row.ErrorCode);
      EXPECT_EQ(e.FunctionName(), "UpdateCommState");
    }
    // Whatever Open had acquired by then must be given back: the port ends closed with no handle.
    EXPECT_FALSE(comm.Active());
    EXPECT_EQ(comm.Handle(), -1);
  }
}

}  // namespace
}  // namespace vorbel
