// What the Qt socket promises of a burst, over its plain stream and its TLS stream alike: the
// bytes are handed on in slices of at most kSliceBytes, with a turn of the event loop between two
// slices, so that its other events are not held up by the handling of a whole burst.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QTimer>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/unit_types.h"
#include "platform/qt_socket.h"

namespace vorbel::test {

// The bytes of a burst peer: byte i is i * 7 mod 256.
inline TBytes BurstBytes(std::size_t count) {
  TBytes bytes;
  for (std::size_t i = 0; i < count; ++i)
    bytes.push_back(static_cast<std::uint8_t>(i * 7));
  return bytes;
}

// A data event: its size and the turns of the event loop counted before it.
struct TSlice {
  std::size_t Size;
  int TurnsBefore;
};

// Counts the turns of the event loop while it lives: a zero timer fires once in every turn.
class TTurnCounter {
 public:
  explicit TTurnCounter(int& turns) {
    QObject::connect(&FTimer, &QTimer::timeout, [&turns] { ++turns; });
    FTimer.start(0);
  }

 private:
  QTimer FTimer;
};

inline void ExpectSlicesWithTurnsBetween(const std::vector<TSlice>& slices) {
  ASSERT_GT(slices.size(), 1U);
  for (std::size_t i = 0; i < slices.size(); ++i) {
    SCOPED_TRACE("slice " + std::to_string(i));
    EXPECT_LE(slices[i].Size, TQtSocket::kSliceBytes);
    if (i > 0) {
      EXPECT_GT(slices[i].TurnsBefore, slices[i - 1].TurnsBefore);
    }
  }
}

}  // namespace vorbel::test
