// Reads back what the pcapng writer wrote, for the tests: blocks, and the fields of the packets
// inside them, checking the framing of each block as it goes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/unit_types.h"

namespace vorbel::test {

inline std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i)
    value = (value << 8) | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

inline std::uint16_t Le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

inline std::uint32_t Be(const TBytes& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = 0; i < size; ++i)
    value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

struct TBlock {
  std::uint32_t Type = 0;
  std::string Body;  // between the two length fields
};

// Options from the offset on: code and value, in order; stops at the end option.
inline std::multimap<std::uint16_t, std::string> Options(const std::string& body, std::size_t at) {
  std::multimap<std::uint16_t, std::string> options;
  while (at + 4 <= body.size()) {
    const std::uint16_t code = Le16(body, at);
    const std::uint16_t length = Le16(body, at + 2);
    if (code == 0) break;
    options.emplace(code, body.substr(at + 4, length));
    at += 4 + (length + 3) / 4 * 4;
  }
  return options;
}

inline std::vector<TBlock> Blocks(const std::string& file) {
  std::vector<TBlock> blocks;
  std::size_t at = 0;
  while (at < file.size()) {
    EXPECT_LE(at + 12, file.size());
    if (at + 12 > file.size()) break;
    const std::uint32_t length = Le32(file, at + 4);
    EXPECT_EQ(length % 4, 0U);
    EXPECT_LE(at + length, file.size());
    if (length < 12 || at + length > file.size()) break;
    EXPECT_EQ(Le32(file, at + length - 4), length) << "block at " << at;
    blocks.push_back(TBlock{Le32(file, at), file.substr(at + 8, length - 12)});
    at += length;
  }
  return blocks;
}

struct TPacket {
  std::uint32_t Interface = 0;
  std::uint64_t TimeUs = 0;
  TBytes Data;
  std::multimap<std::uint16_t, std::string> Options;
  std::string Comment() const {
    const auto found = Options.find(1);
    return found == Options.end() ? "" : found->second;
  }
};

inline TPacket PacketOf(const TBlock& block) {
  TPacket packet;
  const std::string& body = block.Body;
  packet.Interface = Le32(body, 0);
  packet.TimeUs = (std::uint64_t{Le32(body, 4)} << 32) | Le32(body, 8);
  const std::uint32_t size = Le32(body, 12);
  EXPECT_EQ(Le32(body, 16), size);
  packet.Data.assign(body.begin() + 20, body.begin() + 20 + size);
  packet.Options = Options(body, 20 + (size + 3) / 4 * 4);
  return packet;
}

// The ones' complement sum that IP and TCP check: 0xFFFF over a span that holds its checksum.
inline std::uint16_t OnesSum(const TBytes& bytes, std::size_t from, std::size_t to,
                             std::uint32_t sum = 0) {
  for (std::size_t i = from; i < to; i += 2)
    sum += (i + 1 < to) ? Be(bytes, i, 2) : std::uint32_t{bytes[i]} << 8;
  while ((sum >> 16) != 0)
    sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint16_t>(sum);
}

}  // namespace vorbel::test
