// The slaves and framings that the exchanges are checked against, as rows of a parameterised
// test: pymodbus over TCP, RTU and ASCII, and the libmodbus slave over TCP and RTU.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/slave_link.h"

namespace vorbel::test {

inline auto EverySlave() {
  return ::testing::Values(
      TSlaveChoice{"PymodbusTcp", TSlaveSoftware::ssPymodbus, TPeerFraming::pfTcp},
      TSlaveChoice{"PymodbusRtu", TSlaveSoftware::ssPymodbus, TPeerFraming::pfRtu},
      TSlaveChoice{"PymodbusAscii", TSlaveSoftware::ssPymodbus, TPeerFraming::pfAscii},
      TSlaveChoice{"LibmodbusTcp", TSlaveSoftware::ssLibmodbus, TPeerFraming::pfTcp},
      TSlaveChoice{"LibmodbusRtu", TSlaveSoftware::ssLibmodbus, TPeerFraming::pfRtu});
}

// A row's name in the test's name.
inline std::string SlaveChoiceName(const ::testing::TestParamInfo<TSlaveChoice>& row) {
  return row.param.Name;
}

}  // namespace vorbel::test
