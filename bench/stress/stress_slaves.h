// The slaves of the stress run, each on a thread of its own: a Modbus TCP slave on the loopback
// that answers a chosen fraction of requests late, and a Modbus RTU slave on a serial device
// (one end of the line simulator). Both answer function 03h for device 1 at every address with
// RegisterCode of the address, and nothing else.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace vorbel::stress {

class TLateTcpSlave {
 public:
  // Listens on 127.0.0.1 at a free port; about latePercent % of the requests are answered after
  // lateBy instead of at once. Throws std::runtime_error when the socket cannot be set up.
  TLateTcpSlave(double latePercent, std::chrono::milliseconds lateBy);
  ~TLateTcpSlave();
  TLateTcpSlave(const TLateTcpSlave&) = delete;
  TLateTcpSlave& operator=(const TLateTcpSlave&) = delete;

  std::uint16_t Port() const { return FPort; }
  std::int64_t Requests() const { return FRequests.load(); }
  std::int64_t LateAnswers() const { return FLate.load(); }

 private:
  void Run();

  const double FLatePercent;
  const std::chrono::milliseconds FLateBy;
  int FListener = -1;
  int FWake = -1;  // an eventfd that ends the thread
  std::uint16_t FPort = 0;
  std::atomic<std::int64_t> FRequests{0};
  std::atomic<std::int64_t> FLate{0};
  std::thread FThread;
};

class TRtuSlave {
 public:
  // Opens the device raw. Throws std::runtime_error when it cannot.
  explicit TRtuSlave(const std::string& device);
  ~TRtuSlave();
  TRtuSlave(const TRtuSlave&) = delete;
  TRtuSlave& operator=(const TRtuSlave&) = delete;

  std::int64_t Requests() const { return FRequests.load(); }

 private:
  void Run();

  int FDevice = -1;
  int FWake = -1;
  std::atomic<std::int64_t> FRequests{0};
  std::thread FThread;
};

}  // namespace vorbel::stress
