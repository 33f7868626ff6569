// The standard write requests of several coils and registers.
#include "engine/write_pdus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace vorbel {
namespace {

TEST(WritePdus, StandardCoilsAndSeveralRegisters) {
  EXPECT_EQ(WriteCoilRequest(0x00AC, true), (TBytes{0x05, 0x00, 0xAC, 0xFF, 0x00}));
  EXPECT_EQ(WriteCoilRequest(0x00AC, false), (TBytes{0x05, 0x00, 0xAC, 0x00, 0x00}));
  // The example of the protocol: coils 20 to 29 as CD 01, the first coil in the lowest bit.
  const std::vector<bool> ten{true, false, true, true, false, false, true, true, true, false};
  EXPECT_EQ(WriteCoilsRequest(0x0013, ten),
            (TBytes{0x0F, 0x00, 0x13, 0x00, 0x0A, 0x02, 0xCD, 0x01}));
  EXPECT_EQ(WriteCoilsRequest(0, std::vector<bool>(8, true)),
            (TBytes{0x0F, 0x00, 0x00, 0x00, 0x08, 0x01, 0xFF}));
  EXPECT_EQ(WriteCoilsRequest(0, {}), std::nullopt);
  EXPECT_TRUE(WriteCoilsRequest(0, std::vector<bool>(kMaxWriteCoils, false)));
  EXPECT_EQ(WriteCoilsRequest(0, std::vector<bool>(kMaxWriteCoils + 1, false)), std::nullopt);

  const std::vector<std::uint16_t> two{0x4060, 0x0000};
  EXPECT_EQ(WriteRegistersRequest(0x0064, two),
            (TBytes{0x10, 0x00, 0x64, 0x00, 0x02, 0x04, 0x40, 0x60, 0x00, 0x00}));
  EXPECT_EQ(WriteRegistersRequest(0, {}), std::nullopt);
  EXPECT_EQ(WriteRegistersRequest(0, std::vector<std::uint16_t>(kMaxWriteRegisters + 1)),
            std::nullopt);
}

}  // namespace
}  // namespace vorbel
