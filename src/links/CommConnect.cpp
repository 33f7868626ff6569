// This is the only file that sees the kernel's termios2 record: <asm/termbits.h> defines its
// own struct termios, which clashes with the C library's <termios.h>, so no header of the C
// library's terminal interface may be included here, nor may this file's types leave it.
#include "links/CommConnect.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "links/comm_event_thread.h"

namespace vorbel {

namespace {

struct TSpeed {
  std::int32_t BitsPerSecond;
  unsigned Code;  // the termios speed constant, or BOTHER for a speed given in bit/s
};

// In the order of TBaudrate. The kernel has no constant for 14400, 56000, 128000 and 256000 bit/s;
// those go through the arbitrary-speed fields of termios2.
constexpr std::array<TSpeed, 18> kSpeeds{{
    {110, B110},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {14400, BOTHER},
    {19200, B19200},
    {38400, B38400},
    {56000, BOTHER},
    {57600, B57600},
    {115200, B115200},
    {128000, BOTHER},
    {256000, BOTHER},
    {230400, B230400},
    {460800, B460800},
    {921600, B921600},
}};

[[noreturn]] void RaiseCommError(const char* functionName) {
  throw EComError(errno, functionName);
}

std::string ErrorText(int errorCode) {
  char buffer[256];
  return strerror_r(errorCode, buffer, sizeof buffer);
}

}  // namespace

std::int32_t BaudrateValue(TBaudrate rate) {
  return kSpeeds.at(static_cast<std::size_t>(rate)).BitsPerSecond;
}

std::vector<std::int32_t> LineSpeeds() {
  std::vector<std::int32_t> speeds;
  for (const auto& speed : kSpeeds)
    speeds.push_back(speed.BitsPerSecond);
  return speeds;
}

std::optional<TBaudrate> BaudrateOf(std::int32_t bitsPerSecond) {
  for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
    if (kSpeeds[i].BitsPerSecond == bitsPerSecond) return static_cast<TBaudrate>(i);
  }
  return std::nullopt;
}

EComError::EComError(int errorCode, const std::string& functionName)
    : EConnectError("Error " + std::to_string(errorCode) + " " + ErrorText(errorCode) +
                    " in function: " + functionName),
      FErrorCode(errorCode),
      FFunctionName(functionName) {}

std::string CommDevicePath(const std::string& deviceName) {
  if (deviceName.starts_with("~/")) {
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? home + deviceName.substr(1) : deviceName;
  }
  // Nine digits at most, so that the number cannot overflow.
  if (deviceName.size() < 4 || deviceName.size() > 12) return deviceName;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(deviceName[i])) != "COM"[i]) return deviceName;
  }
  long number = 0;
  for (std::size_t i = 3; i < deviceName.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(deviceName[i])) == 0) return deviceName;
    number = number * 10 + (deviceName[i] - '0');
  }
  if (number < 1) return deviceName;
  return "/dev/ttyS" + std::to_string(number - 1);
}

// What opening changed on the device and closing gives back.
struct TCommHandle::TSavedState {
  termios2 Termios{};
  bool HasTermios = false;
  bool Exclusive = false;
};

TCommHandle::TCommHandle(IDispatcher& dispatcher) : FDispatcher(dispatcher) {}

TCommHandle::~TCommHandle() {
  CloseForDestroy();
}

void TCommHandle::SettingChanged() {
  if (Active() && FHandle >= 0) UpdateCommState();
}

void TCommHandle::SetBaudrate(TBaudrate value) {
  if (value == FBaudrate) return;
  FBaudrate = value;
  SettingChanged();
}

void TCommHandle::SetParity(TParity value) {
  if (value == FParity) return;
  FParity = value;
  SettingChanged();
}

void TCommHandle::SetStopbits(TStopbits value) {
  if (value == FStopbits) return;
  FStopbits = value;
  SettingChanged();
}

void TCommHandle::SetDatabits(TDatabits value) {
  if (value == FDatabits) return;
  FDatabits = value;
  SettingChanged();
}

void TCommHandle::SetOptions(TCommOptions value) {
  if (value == FOptions) return;
  FOptions = value;
  SettingChanged();
}

void TCommHandle::SetFlowControl(TFlowControl value) {
  if (value == FFlowControl) return;
  FFlowControl = value;
  SettingChanged();
}

std::uint8_t TCommHandle::CommChar(int index) const {
  if (index < 1 || index > 5) throw std::out_of_range("character index must be 1 to 5");
  return FChars[static_cast<std::size_t>(index - 1)];
}

void TCommHandle::SetCommChar(int index, std::uint8_t value) {
  if (CommChar(index) == value) return;
  FChars[static_cast<std::size_t>(index - 1)] = value;
  SettingChanged();
}

void TCommHandle::SetReadBufSize(std::int32_t value) {
  CheckInactive();
  FReadBufSize = value;
}

void TCommHandle::SetWriteBufSize(std::int32_t value) {
  CheckInactive();
  FWriteBufSize = value;
}

void TCommHandle::SetMonitorEvents(TCommEventTypes value) {
  CheckInactive();
  FMonitorEvents = value;
}

void TCommHandle::DoOpen() {
  if (Designing()) return;
  if (FHandle < 0) throw EComError(EBADF, "open");
  struct stat status {};
  const bool statted = fstat(FHandle, &status) == 0;
  if (!statted || !S_ISCHR(status.st_mode)) {
    const int errorCode = statted ? ENOTTY : errno;
    close(FHandle);
    FHandle = -1;
    throw EComError(errorCode, "fstat");
  }
  FSavedState = std::make_unique<TSavedState>();
  // The lock keeps out every other opener, the super-user too, whom TIOCEXCL lets through. It is
  // taken first, so that a failure leaves the exclusive mode of the port's holder alone.
  if (flock(FHandle, LOCK_EX | LOCK_NB) != 0) RaiseCommError("flock");
  if (ioctl(FHandle, TIOCEXCL) != 0) RaiseCommError("ioctl(TIOCEXCL)");
  FSavedState->Exclusive = true;
  if (ioctl(FHandle, TCGETS2, &FSavedState->Termios) != 0) RaiseCommError("ioctl(TCGETS2)");
  FSavedState->HasTermios = true;
  FEventThread = std::make_unique<TCommEventThread>(*this, FHandle, FMonitorEvents);
  SetNonBlockingTimeouts();
  UpdateCommState();
  RestartOutput();
  // The driver's buffer sizes (ReadBufSize, WriteBufSize) are fixed on this system.
}

void TCommHandle::DoClose() {
  if (FHandle < 0) return;
  if (FEventThread) {
    FEventThread->Stop();
    FEventThread->WaitFor();
  }
  std::lock_guard lock(FLock);
  FEventThread.reset();
  if (FSavedState) {
    if (FSavedState->HasTermios) ioctl(FHandle, TCSETS2, &FSavedState->Termios);
    if (FSavedState->Exclusive) ioctl(FHandle, TIOCNXCL);
    FSavedState.reset();
  }
  close(FHandle);
  FHandle = -1;
}

void TCommHandle::SetNonBlockingTimeouts() {
  termios2 t{};
  if (ioctl(FHandle, TCGETS2, &t) != 0) RaiseCommError("ioctl(TCGETS2)");
  // Raw bytes both ways, whatever the line discipline was left with: no mapping of CR and LF, no
  // stripping of the eighth bit, no marking of errors, no line editing, no echo, no signals. The
  // flow control flags are UpdateCommState's.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CREAD | CLOCAL;
  // A read returns at once with what is buffered.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (ioctl(FHandle, TCSETS2, &t) != 0) RaiseCommError("ioctl(TCSETS2)");
}

void TCommHandle::RestartOutput() {
  // An XOFF (13h) that a line with software flow control took in, under this program or the one
  // before, leaves the output stopped until an XON comes; Modbus data holds 13h bytes at random.
  // Best effort: a driver that refuses has no output stopped.
  ioctl(FHandle, TCXONC, TCOON);
}

void TCommHandle::UpdateCommState() {
  termios2 t{};
  if (ioctl(FHandle, TCGETS2, &t) != 0) RaiseCommError("ioctl(TCGETS2)");

  const TSpeed& speed = kSpeeds.at(static_cast<std::size_t>(FBaudrate));
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= speed.Code;
  t.c_ispeed = static_cast<speed_t>(speed.BitsPerSecond);
  t.c_ospeed = static_cast<speed_t>(speed.BitsPerSecond);

  t.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CMSPAR);
  switch (FParity) {
    case TParity::paNone:
      break;
    case TParity::paOdd:
      t.c_cflag |= PARENB | PARODD;
      break;
    case TParity::paEven:
      t.c_cflag |= PARENB;
      break;
    case TParity::paMark:  // stick parity: PARODD chooses a parity bit of 1
      t.c_cflag |= PARENB | CMSPAR | PARODD;
      break;
    case TParity::paSpace:
      t.c_cflag |= PARENB | CMSPAR;
      break;
  }

  // Linux has one and two stop bits; a UART set to two sends one and a half with five data bits.
  if (FStopbits == TStopbits::sb10)
    t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB);
  else
    t.c_cflag |= CSTOPB;

  static constexpr std::array<tcflag_t, 5> kSizes{0, CS5, CS6, CS7, CS8};
  if (FDatabits == TDatabits::da4) throw EComError(EINVAL, "UpdateCommState");
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE);
  t.c_cflag |= kSizes.at(static_cast<std::size_t>(FDatabits));

  // ErrorChar and EvtChar have no counterpart in termios; EofChar matters in canonical mode only.
  t.c_cc[VSTART] = XonChar();
  t.c_cc[VSTOP] = XoffChar();
  t.c_cc[VEOF] = EofChar();

  const auto handshake = static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // Only a software handshake asked for by name takes 11h and 13h for XON and XOFF. Linux opens a
  // terminal with IXON on; as "the driver's" setting it would eat those bytes of the answers, and
  // an XOFF among them would stop all output of the port.
  if (FFlowControl != TFlowControl::fcSoftware) t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  switch (FFlowControl) {
    case TFlowControl::fcNone: {
      t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
      t.c_iflag &= ~handshake;
      // No handshake also means that DTR and RTS are not raised; a device without modem lines
      // (a pseudo-terminal) refuses this, and there is nothing to lower then.
      int lines = TIOCM_DTR | TIOCM_RTS;
      ioctl(FHandle, TIOCMBIC, &lines);
      break;
    }
    case TFlowControl::fcCTS:
      t.c_cflag |= CRTSCTS;
      break;
    case TFlowControl::fcDTR:
      // Linux serial drivers have no DTR/DSR handshake.
      throw EComError(EOPNOTSUPP, "UpdateCommState");
    case TFlowControl::fcSoftware:
      t.c_iflag |= IXON | IXOFF;
      break;
    case TFlowControl::fcDefault:  // the hardware handshake as the driver has it
      break;
  }

  // The nearest termios counterparts of the five options; each is set or cleared every time.
  auto apply = [&](TCommOption option, tcflag_t& flags, tcflag_t bit, bool setWhenIncluded) {
    if (FOptions.Contains(option) == setWhenIncluded)
      flags |= bit;
    else
      flags &= ~bit;
  };
  using enum TCommOption;
  apply(coParityCheck, t.c_iflag, INPCK, true);
  // Heeding a modem status line: Linux gates the port on carrier detect, not on DSR.
  apply(coDsrSensitivity, t.c_cflag, CLOCAL, false);
  // Output stopped by XOFF goes on with any character received.
  apply(coIgnoreXOff, t.c_iflag, IXANY, true);
  // Characters with a parity or framing error are read as NUL instead of being dropped.
  apply(coErrorChar, t.c_iflag, IGNPAR, false);
  // A break, which reads as a NUL byte, is dropped.
  apply(coNullStrip, t.c_iflag, IGNBRK, true);

  if (ioctl(FHandle, TCSETS2, &t) != 0) RaiseCommError("ioctl(TCSETS2)");
}

TCommHandle::TRxArrival TCommHandle::RxArrival() const {
  const std::chrono::steady_clock::duration since(FRxArrivalNs.load());
  return {std::chrono::steady_clock::time_point(since), FRxArrivalWaiting.load()};
}

std::int32_t TCommHandle::QueryInQue() const {
  int waiting = 0;
  if (ioctl(FHandle, FIONREAD, &waiting) != 0) return -1;
  return waiting;
}

std::int32_t TCommHandle::InQueCount() {
  if (!Active() || FHandle < 0) return -1;
  return QueryInQue();
}

void TCommHandle::Flush(int queue) {
  if (!Active() || FHandle < 0) return;
  if (ioctl(FHandle, TCFLSH, queue) != 0) RaiseCommError("ioctl(TCFLSH)");
}

void TCommHandle::PurgeIn() {
  Flush(TCIFLUSH);
}

void TCommHandle::PurgeOut() {
  Flush(TCOFLUSH);
}

std::int32_t TCommHandle::Write(const void* Buffer, std::int32_t Size) {
  if (Size <= 0) return 0;
  std::lock_guard lock(FLock);
  if (FHandle < 0) throw EComError(EBADF, "write");
  const auto* bytes = static_cast<const std::uint8_t*>(Buffer);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(WriteTimeout, 0));
  std::int32_t done = 0;
  auto notify = [&] {
    if (done > 0 && FEventThread) FEventThread->NotifyWritten();
  };
  try {
    while (done < Size) {
      const ssize_t n = write(FHandle, bytes + done, static_cast<std::size_t>(Size - done));
      if (n > 0) {
        done += static_cast<std::int32_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) RaiseCommError("write");
      // The driver's buffer is full: wait for room until the write time-out.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd port{FHandle, POLLOUT, 0};
      const int ready = poll(&port, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) RaiseCommError("poll");
      if (ready == 0) break;
    }
  } catch (...) {
    notify();
    throw;
  }
  // Bytes that the driver has accepted leave the line; a time-out gives the count accepted.
  notify();
  return done;
}

std::int32_t TCommHandle::Read(void* Buffer, std::int32_t Size) {
  if (Size <= 0) return 0;
  std::lock_guard lock(FLock);
  if (FHandle < 0) throw EComError(EBADF, "read");
  for (;;) {
    const ssize_t n = read(FHandle, Buffer, static_cast<std::size_t>(Size));
    if (n >= 0) {
      FBytesRead.fetch_add(static_cast<std::uint64_t>(n));
      return static_cast<std::int32_t>(n);
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    RaiseCommError("read");
  }
}

void TCommHandle::DoCommEvents(TCommEventTypes Mask) {
  using enum TCommEventType;
  const std::int32_t errors = FErrorBits.exchange(0);
  const std::int32_t waiting = FHandle >= 0 ? QueryInQue() : 0;
  if (Mask.Contains(evBreak) && OnBreak) OnBreak(*this);
  if (Mask.Contains(evCts) && OnCts) OnCts(*this);
  if (Mask.Contains(evDsr) && OnDsr) OnDsr(*this);
  if (Mask.Contains(evError) && OnError) OnError(*this, errors);
  if (Mask.Contains(evRing) && OnRing) OnRing(*this);
  if (Mask.Contains(evRlsd) && OnRlsd) OnRlsd(*this);
  if (Mask.Contains(evRxChar) && waiting > 0) DoRxChar(waiting);
  if (Mask.Contains(evRxFlag) && OnRxFlag) OnRxFlag(*this);
  if (Mask.Contains(evTxEmpty) && OnTxEmpty) OnTxEmpty(*this);
}

void TComm::SetDeviceName(const std::string& value) {
  CheckInactive();
  FDeviceName = value;
}

void TComm::DoOpen() {
  if (Designing()) return;
  const std::string path = CommDevicePath(FDeviceName);
  FHandle = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (FHandle < 0) RaiseCommError("open");
  TCommHandle::DoOpen();
}

}  // namespace vorbel
