// The connection family's common ground: opening and closing with their notifications, an
// optional logger for the bytes that pass, and the byte stream interface of a communication
// connection that the serial port implements.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/unit_types.h"

namespace vorbel {

// "Connection is active": a setting that may only change while the connection is closed.
class EConnectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TConnection;
using TConnectionNotifyEvent = std::function<void(TConnection& Sender)>;

class TConnection {
 public:
  TConnection() = default;
  virtual ~TConnection() = default;
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  void CheckInactive() const;

  // While the settings are being loaded, opening is only remembered; Loaded opens afterwards.
  void BeginLoading() { FReading = true; }
  virtual void Loaded();
  // A connection placed in a designer keeps its Active flag without touching any device.
  void SetDesigning(bool value) { FDesigning = value; }
  bool Designing() const { return FDesigning; }
  bool Destroying() const { return FDestroying; }

  std::string Name;
  TConnectionNotifyEvent BeforeOpen;
  TConnectionNotifyEvent BeforeClose;
  TConnectionNotifyEvent AfterOpen;
  TConnectionNotifyEvent AfterClose;

 protected:
  virtual void DoOpen() = 0;
  virtual void DoClose() = 0;
  virtual void DoBeforeOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterOpen();
  virtual void DoAfterClose();

  // A destructor runs the overrides of its own class only, so each class that implements DoClose
  // closes itself from its destructor through this call, without the close notifications.
  void CloseForDestroy();

 private:
  bool FActive = false;
  bool FStreamedActive = false;
  bool FReading = false;
  bool FDesigning = false;
  bool FDestroying = false;
};

class TLogger;

// Channel 1 carries the bytes written, channel 2 the bytes read.
using TAcceptChannelEvent = std::function<void(TLogger& Sender, const std::string& LogName,
                                               std::uint8_t Channel, bool& Accept)>;
using TOnExceptionEvent =
    std::function<void(TLogger& Sender, const std::exception& E, const std::string& LogName,
                       std::uint8_t Channel, const std::string& Text)>;

// A sink for the texts of connections. Log may be called from several threads at once.
class TLogger : public TConnection {
 public:
  TAcceptChannelEvent AcceptChannel;
  TOnExceptionEvent OnException;

  bool AutoOpen() const { return FAutoOpen; }
  void SetAutoOpen(bool value);

  // Does nothing unless the logger is active or opens by itself; a std::exception raised while
  // logging goes to OnException and no further.
  void Log(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText);

 protected:
  virtual void WriteLog(const std::string& text) = 0;
  virtual void DoLog(const std::string& aLogName, std::uint8_t aChannel, const std::string& aText);
  virtual std::string FormatLog(const std::string& aLogName, std::uint8_t aChannel,
                                const std::string& aText) = 0;
  virtual void DoException(const std::exception& E, const std::string& aLogName,
                           std::uint8_t aChannel, const std::string& aText);

  // A descendant that shares its sink with others may add their lock here.
  std::mutex* FExtraLock = nullptr;

 private:
  bool FAutoOpen = false;
  std::mutex FLock;
};

using TFormatLogEvent =
    std::function<void(TConnection& Sender, std::uint8_t Channel, std::string& Text)>;

class TLogConnection : public TConnection {
 public:
  TLogger* Logger = nullptr;
  std::string LogName;
  TFormatLogEvent OnFormatLog;

  void Log(std::uint8_t aChannel, const std::string& aText);

 protected:
  virtual void DoFormatLog(std::uint8_t aChannel, std::string& aText);
};

class TCommunicationConnection;
using TCommRxCharEvent = std::function<void(TCommunicationConnection& Sender, std::int32_t Count)>;

// A connection that carries a byte stream.
class TCommunicationConnection : public TLogConnection {
 public:
  TCommRxCharEvent OnRxChar;
  // Event handlers run on the thread that waits for the port's events instead of the main thread.
  bool DontSynchronize = false;

  // Bytes waiting in the driver's input queue; -1 while closed.
  virtual std::int32_t InQueCount() = 0;
  virtual void PurgeIn() = 0;
  virtual void PurgeOut() = 0;
  virtual std::int32_t Write(const void* Buffer, std::int32_t Size) = 0;
  virtual std::int32_t Read(void* Buffer, std::int32_t Size) = 0;

  // Logs the bytes on channel 1 and writes them; gives the count written.
  std::int32_t WriteString(const TBytes& S);
  // Reads at most Count bytes into S, which ends up holding what was read, and logs them on
  // channel 2.
  void ReadString(std::int32_t Count, TBytes& S);

 protected:
  virtual void DoRxChar(std::int32_t Count);
};

}  // namespace vorbel
