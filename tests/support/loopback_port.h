// A TCP port on 127.0.0.1 that nobody listens on: the port stays bound, without listening, for
// as long as the object lives, so a connection to it is refused and no other process takes it.
#pragma once

#include <cstdint>

namespace vorbel::test {

class TRefusingPort {
 public:
  // Throws std::runtime_error when no port can be bound.
  TRefusingPort();
  ~TRefusingPort();
  TRefusingPort(const TRefusingPort&) = delete;
  TRefusingPort& operator=(const TRefusingPort&) = delete;

  std::uint16_t Port() const { return FPort; }

 private:
  int FSocket = -1;
  std::uint16_t FPort = 0;
};

}  // namespace vorbel::test
