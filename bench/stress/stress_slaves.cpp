/*
 * Two Modbus slaves that answer reads of holding registers with the values of RegisterCode, one on
 * a loopback TCP port and one on a serial device. Each has a thread that polls its input together
 * with an eventfd, cuts complete requests out of the bytes received so far and keeps the rest for
 * the next read. The TCP slave holds a chosen share of its answers back in a queue, so later
 * requests can be answered first.
 */
#include "stress_slaves.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/unit_utils.h"
#include "register_code.h"

namespace vorbel::stress {
namespace {

using TClock = std::chrono::steady_clock;
using TBuffer = TBytes;

constexpr std::uint8_t kDeviceId = 1;
constexpr std::uint8_t kReadHolding = 0x03;
// 125 registers are 250 bytes of values, which the one-byte count in the answer can still hold.
constexpr std::uint16_t kMostRegisters = 125;

std::uint16_t Word(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>((high << 8) | low);
}
void PutWord(TBuffer& out, std::uint16_t word) {
  out.push_back(static_cast<std::uint8_t>(word >> 8));
  out.push_back(static_cast<std::uint8_t>(word & 0xFFU));
}

// Function code, byte count and the values of count registers from start.
void PutReadAnswer(TBuffer& out, std::uint16_t start, std::uint16_t count) {
  out.push_back(kReadHolding);
  out.push_back(static_cast<std::uint8_t>(2 * count));
  for (std::uint32_t i = 0; i < count; ++i)
    PutWord(out, RegisterCode(start + i));
}

// A write may take only part of the bytes, so the next one goes on from where the last one
// stopped.
bool WriteAll(int fd, const TBuffer& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

int MakeWake() {
  const int wake = ::eventfd(0, EFD_CLOEXEC);
  if (wake < 0) throw std::runtime_error("eventfd failed");
  return wake;
}

// Nobody reads the eventfd, so it stays readable: a signal sent before the thread reaches its poll
// is still seen there.
void Signal(int wake) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
}

}  // namespace

TLateTcpSlave::TLateTcpSlave(double latePercent, std::chrono::milliseconds lateBy)
    : FLatePercent(latePercent), FLateBy(lateBy) {
  FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FListener < 0) throw std::runtime_error("socket failed");
  // The port stays 0, so the system picks a free one; getsockname then writes it into address.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(FListener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(FListener, 1) != 0 ||
      ::getsockname(FListener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(FListener);
    throw std::runtime_error("the stress slave cannot listen");
  }
  FPort = ntohs(address.sin_port);
  FWake = MakeWake();
  FThread = std::thread([this] { Run(); });
}

TLateTcpSlave::~TLateTcpSlave() {
  Signal(FWake);
  FThread.join();
  ::close(FListener);
  ::close(FWake);
}

void TLateTcpSlave::Run() {
  struct TLate {
    TClock::time_point Due;
    TBuffer Frame;
  };
  int connection = -1;
  TBuffer received;
  std::deque<TLate> late;  // one delay for all, so the earliest due is in front
  std::uint8_t chunk[4096];
  for (;;) {
    int wait = -1;
    if (!late.empty()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(late.front().Due - TClock::now());
      // The cast drops the fraction, so 2.7 ms left would give 2; adding 1 waits 3 and avoids
      // waking before the answer is due.
      wait = static_cast<int>(std::max<std::int64_t>(0, left.count() + 1));
    }
    // While a connection is open the listener is not polled, so one client is served at a time.
    // After an interrupted poll revents is 0 and the loop starts over.
    pollfd fds[2] = {{FWake, POLLIN, 0}, {connection < 0 ? FListener : connection, POLLIN, 0}};
    if (::poll(fds, 2, wait) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) break;
    while (!late.empty() && late.front().Due <= TClock::now()) {
      if (connection >= 0) WriteAll(connection, late.front().Frame);
      late.pop_front();
    }
    if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    if (connection < 0) {
      connection = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        const int on = 1;
        ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      }
      continue;
    }
    const ssize_t n = ::read(connection, chunk, sizeof chunk);
    if (n <= 0) {
      // The program closed the link; the next connection starts afresh.
      ::close(connection);
      connection = -1;
      // A half-received request or a held-back answer must not run into the next client's stream.
      received.clear();
      late.clear();
      continue;
    }
    received.insert(received.end(), chunk, chunk + n);
    std::size_t at = 0;
    TBuffer now;
    while (received.size() - at >= 6) {
      const std::size_t length = Word(received[at + 4], received[at + 5]);
      // The length field counts the bytes after the first six. A read request has length 6, 12
      // bytes in all; with 29 bytes received, two are cut and 5 bytes wait for the next read.
      if (received.size() - at < 6 + length) break;
      const std::uint8_t* request = received.data() + at;
      // Stepping past the frame first means that one skipped below is dropped whole.
      at += 6 + length;
      if (length != 6 || request[6] != kDeviceId || request[7] != kReadHolding) continue;
      const std::uint16_t start = Word(request[8], request[9]);
      const std::uint16_t count = Word(request[10], request[11]);
      if (count == 0 || count > kMostRegisters) continue;
      const std::int64_t number = FRequests++;
      const bool isLate = Chosen(static_cast<std::uint64_t>(number), FLatePercent);
      TBuffer answer(request, request + 4);  // transaction and protocol ids
      // Device id, function code and byte count are 3 bytes, then 2 per register: 16 registers
      // give 35.
      PutWord(answer, static_cast<std::uint16_t>(3 + 2 * count));
      answer.push_back(kDeviceId);
      PutReadAnswer(answer, start, count);
      if (isLate) {
        ++FLate;
        late.push_back({TClock::now() + FLateBy, std::move(answer)});
      } else {
        now.insert(now.end(), answer.begin(), answer.end());
      }
    }
    received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(at));
    if (!now.empty()) WriteAll(connection, now);
  }
  if (connection >= 0) ::close(connection);
}

TRtuSlave::TRtuSlave(const std::string& device) {
  FDevice = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (FDevice < 0) throw std::runtime_error("cannot open " + device);
  termios settings{};
  // Raw mode keeps the terminal driver from echoing, translating or acting on bytes such as 0x03
  // or 0x0D, which are plain data here.
  if (::tcgetattr(FDevice, &settings) == 0) {
    ::cfmakeraw(&settings);
    ::tcsetattr(FDevice, TCSANOW, &settings);
  }
  FWake = MakeWake();
  FThread = std::thread([this] { Run(); });
}

TRtuSlave::~TRtuSlave() {
  Signal(FWake);
  FThread.join();
  ::close(FDevice);
  ::close(FWake);
}

void TRtuSlave::Run() {
  // A read request is 8 bytes: device, function, start, count, CRC. Bytes that do not begin such
  // a frame are dropped one at a time until one does.
  constexpr std::size_t kRequestSize = 8;
  TBuffer received;
  std::uint8_t chunk[512];
  for (;;) {
    pollfd fds[2] = {{FWake, POLLIN, 0}, {FDevice, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if (fds[0].revents != 0) return;
    if ((fds[1].revents & POLLIN) == 0) continue;
    const ssize_t n = ::read(FDevice, chunk, sizeof chunk);
    if (n <= 0) continue;
    received.insert(received.end(), chunk, chunk + n);
    while (received.size() >= kRequestSize) {
      const TBytes body(received.begin(), received.begin() + 6);
      const std::uint16_t crc = Crc16(body);
      // The CRC covers the first six bytes and comes low byte first: 0x1234 arrives as 34 12.
      const bool whole = received[6] == (crc & 0xFFU) && received[7] == (crc >> 8);
      if (!whole) {
        // With one stray byte in front, the first 8 bytes fail and 7 are left, so the loop waits
        // for the last one.
        received.erase(received.begin());
        continue;
      }
      // Removed before the checks, so a whole request for another device or function goes
      // unanswered but is not scanned again.
      received.erase(received.begin(), received.begin() + kRequestSize);
      const std::uint16_t count = Word(body[4], body[5]);
      if (body[0] != kDeviceId || body[1] != kReadHolding || count == 0 || count > kMostRegisters)
        continue;
      ++FRequests;
      TBuffer answer{kDeviceId};
      PutReadAnswer(answer, Word(body[2], body[3]), count);
      const std::uint16_t answerCrc = Crc16(answer);
      answer.push_back(static_cast<std::uint8_t>(answerCrc & 0xFFU));
      answer.push_back(static_cast<std::uint8_t>(answerCrc >> 8));
      WriteAll(FDevice, answer);
    }
  }
}

}  // namespace vorbel::stress
