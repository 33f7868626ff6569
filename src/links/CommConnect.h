// The serial port component: opens a serial device, applies the line settings, reads and writes
// bytes with bounded waits, and reports the port's events (characters received, transmitter
// empty, line-state changes) through its event members, on the main thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/dispatcher.h"
#include "links/Connect.h"

namespace vorbel {

// A set of the values of a small enumeration (at most 32 values, ordinals from 0).
template <typename E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> values) {
    for (const E value : values)
      Include(value);
  }
  constexpr bool Contains(E value) const { return (FBits & Bit(value)) != 0; }
  constexpr TEnumSet& Include(E value) {
    FBits |= Bit(value);
    return *this;
  }
  constexpr TEnumSet& Exclude(E value) {
    FBits &= ~Bit(value);
    return *this;
  }
  constexpr bool Empty() const { return FBits == 0; }
  friend constexpr TEnumSet operator&(TEnumSet a, TEnumSet b) {
    a.FBits &= b.FBits;
    return a;
  }
  friend constexpr TEnumSet operator|(TEnumSet a, TEnumSet b) {
    a.FBits |= b.FBits;
    return a;
  }
  friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

 private:
  static constexpr std::uint32_t Bit(E value) {
    return std::uint32_t{1} << static_cast<unsigned>(value);
  }
  std::uint32_t FBits = 0;
};

enum class TBaudrate : std::uint8_t {
  br110 = 0,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000,
  // Appended, so that the designed values keep their ordinals.
  br230400,
  br460800,
  br921600,
};

// The speed in bit/s that the value names, and the value for a speed (none for any other).
std::int32_t BaudrateValue(TBaudrate rate);
std::optional<TBaudrate> BaudrateOf(std::int32_t bitsPerSecond);
// Every speed the port runs at, in bit/s, in the order of TBaudrate: the first fifteen slowest
// first, then 230400, 460800 and 921600.
std::vector<std::int32_t> LineSpeeds();

enum class TParity : std::uint8_t { paNone = 0, paOdd, paEven, paMark, paSpace };
enum class TStopbits : std::uint8_t { sb10 = 0, sb15, sb20 };
enum class TDatabits : std::uint8_t { da4 = 0, da5, da6, da7, da8 };
enum class TFlowControl : std::uint8_t { fcNone = 0, fcCTS, fcDTR, fcSoftware, fcDefault };
enum class TCommOption : std::uint8_t {
  coParityCheck = 0,
  coDsrSensitivity,
  coIgnoreXOff,
  coErrorChar,
  coNullStrip,
};
enum class TCommEventType : std::uint8_t {
  evBreak = 0,
  evCts,
  evDsr,
  evError,
  evRing,
  evRlsd,
  evRxChar,
  evRxFlag,
  evTxEmpty,
};
using TCommOptions = TEnumSet<TCommOption>;
using TCommEventTypes = TEnumSet<TCommEventType>;

inline constexpr TCommEventTypes kAllCommEvents{
    TCommEventType::evBreak,  TCommEventType::evCts,    TCommEventType::evDsr,
    TCommEventType::evError,  TCommEventType::evRing,   TCommEventType::evRlsd,
    TCommEventType::evRxChar, TCommEventType::evRxFlag, TCommEventType::evTxEmpty};

// The error bits that OnError receives.
inline constexpr std::int32_t kCeRxOver = 0x0001;    // the driver's input buffer overflowed
inline constexpr std::int32_t kCeOverrun = 0x0002;   // the receiver lost a character
inline constexpr std::int32_t kCeRxParity = 0x0004;  // a character with a parity error
inline constexpr std::int32_t kCeFrame = 0x0008;     // a character without its stop bit
inline constexpr std::int32_t kCeBreak = 0x0010;     // the line was held in break

// A failed system call of the port: "Error %d %s in function: %s" with errno, its text and the
// name of the call.
class EComError : public EConnectError {
 public:
  EComError(int errorCode, const std::string& functionName);
  int ErrorCode() const { return FErrorCode; }
  const std::string& FunctionName() const { return FFunctionName; }

 private:
  int FErrorCode;
  std::string FFunctionName;
};

// The device path for a port name: COM1, COM2, ... in any case stand for /dev/ttyS0, /dev/ttyS1,
// ...; "~/" at the start stands for the home folder ($HOME), as a shell reads it; every other name
// is a path already (/dev/ttyUSB0).
std::string CommDevicePath(const std::string& deviceName);

class TCommHandle;
using TCommNotifyEvent = std::function<void(TCommHandle& Sender)>;
using TCommErrorEvent = std::function<void(TCommHandle& Sender, std::int32_t Errors)>;

// The open port's event thread (links/comm_event_thread.h).
class TCommEventThread;

class TCommHandle : public TCommunicationConnection {
 public:
  // Handlers run on the main thread through the dispatcher unless DontSynchronize is set.
  explicit TCommHandle(IDispatcher& dispatcher);
  ~TCommHandle() override;

  TBaudrate Baudrate() const { return FBaudrate; }
  void SetBaudrate(TBaudrate value);
  TParity Parity() const { return FParity; }
  void SetParity(TParity value);
  TStopbits Stopbits() const { return FStopbits; }
  void SetStopbits(TStopbits value);
  TDatabits Databits() const { return FDatabits; }
  void SetDatabits(TDatabits value);
  TCommOptions Options() const { return FOptions; }
  void SetOptions(TCommOptions value);
  TFlowControl FlowControl() const { return FFlowControl; }
  void SetFlowControl(TFlowControl value);

  // The five characters by index 1 (XonChar) to 5 (EvtChar).
  std::uint8_t CommChar(int index) const;
  void SetCommChar(int index, std::uint8_t value);
  std::uint8_t XonChar() const { return CommChar(1); }
  void SetXonChar(std::uint8_t value) { SetCommChar(1, value); }
  std::uint8_t XoffChar() const { return CommChar(2); }
  void SetXoffChar(std::uint8_t value) { SetCommChar(2, value); }
  std::uint8_t ErrorChar() const { return CommChar(3); }
  void SetErrorChar(std::uint8_t value) { SetCommChar(3, value); }
  std::uint8_t EofChar() const { return CommChar(4); }
  void SetEofChar(std::uint8_t value) { SetCommChar(4, value); }
  std::uint8_t EvtChar() const { return CommChar(5); }
  void SetEvtChar(std::uint8_t value) { SetCommChar(5, value); }

  std::int32_t ReadTimeout = 1000;   // ms; reads return what is buffered at once all the same
  std::int32_t WriteTimeout = 1000;  // ms a write may wait for room in the driver

  std::int32_t ReadBufSize() const { return FReadBufSize; }
  void SetReadBufSize(std::int32_t value);
  std::int32_t WriteBufSize() const { return FWriteBufSize; }
  void SetWriteBufSize(std::int32_t value);
  TCommEventTypes MonitorEvents() const { return FMonitorEvents; }
  void SetMonitorEvents(TCommEventTypes value);

  TCommNotifyEvent OnBreak;
  TCommNotifyEvent OnCts;
  TCommNotifyEvent OnDsr;
  TCommNotifyEvent OnRing;
  TCommNotifyEvent OnRlsd;
  TCommNotifyEvent OnRxFlag;
  TCommNotifyEvent OnTxEmpty;
  TCommErrorEvent OnError;

  // The port's file descriptor, -1 while closed.
  int Handle() const { return FHandle; }

  // What the event thread last found waiting in the driver before it ran the receive handler:
  // how many bytes, and when it had counted them, by which time all of them had arrived. The
  // handler runs on the main thread, often later, and times the line's silences from the
  // arrival. Nothing counted yet: Waiting 0.
  struct TRxArrival {
    std::chrono::steady_clock::time_point At;
    std::int32_t Waiting = 0;
  };
  TRxArrival RxArrival() const;

  std::int32_t InQueCount() override;
  void PurgeIn() override;
  void PurgeOut() override;
  std::int32_t Write(const void* Buffer, std::int32_t Size) override;
  std::int32_t Read(void* Buffer, std::int32_t Size) override;

 protected:
  // Applies every line setting to the open port.
  virtual void UpdateCommState();
  virtual void DoCommEvents(TCommEventTypes Mask);
  void DoOpen() override;
  void DoClose() override;

  int FHandle = -1;

 private:
  friend class TCommEventThread;

  void SettingChanged();
  void SetNonBlockingTimeouts();
  void RestartOutput();
  std::int32_t QueryInQue() const;
  void Flush(int queue);

  TBaudrate FBaudrate = TBaudrate::br9600;
  TParity FParity = TParity::paNone;
  TStopbits FStopbits = TStopbits::sb10;
  TDatabits FDatabits = TDatabits::da8;
  TCommOptions FOptions;
  TFlowControl FFlowControl = TFlowControl::fcDefault;
  std::array<std::uint8_t, 5> FChars{17, 19, 0, 0, 0};
  std::int32_t FReadBufSize = 4096;
  std::int32_t FWriteBufSize = 2048;
  TCommEventTypes FMonitorEvents = kAllCommEvents;

  IDispatcher& FDispatcher;
  std::mutex FLock;  // around every read and write
  std::unique_ptr<TCommEventThread> FEventThread;
  // The line settings found at opening, given back to the device at closing (a termios2 record).
  struct TSavedState;
  std::unique_ptr<TSavedState> FSavedState;
  // Error bits gathered by the event thread until DoCommEvents hands them to OnError.
  std::atomic<std::int32_t> FErrorBits{0};
  // Bytes taken by Read so far; tells the event thread whether a handler consumes its input.
  std::atomic<std::uint64_t> FBytesRead{0};
  // RxArrival, written by the event thread before each receive handler it runs.
  std::atomic<std::int64_t> FRxArrivalNs{0};
  std::atomic<std::int32_t> FRxArrivalWaiting{0};
};

class TComm : public TCommHandle {
 public:
  using TCommHandle::TCommHandle;

  const std::string& DeviceName() const { return FDeviceName; }
  void SetDeviceName(const std::string& value);

 protected:
  void DoOpen() override;

 private:
  std::string FDeviceName = "Com2";
};

}  // namespace vorbel
