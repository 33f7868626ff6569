// The blocks of a pcapng file, little-endian, each padded to 32 bits: the section header, an
// interface description and an enhanced packet with its options.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vorbel {

// The link types of the interfaces (the tcpdump.org registry's LINKTYPE_ numbers).
inline constexpr std::uint16_t kLinkTypeEthernet = 1;
// Wireshark's exported PDUs: a list of tags, the name of the dissector among them, then the
// PDU, which that dissector reads without any preference or "Decode As".
inline constexpr std::uint16_t kLinkTypeUpperPdu = 252;

void AppendSectionHeader(std::string& out, std::string_view application);

struct TInterfaceBlock {
  std::uint16_t LinkType = kLinkTypeEthernet;
  std::string_view Name;
  std::string_view Comment;  // none when empty
};
// The interface's time stamps are microseconds, pcapng's default, written out all the same.
void AppendInterface(std::string& out, const TInterfaceBlock& block);

enum class TPacketDirection : std::uint8_t { pdInbound = 1, pdOutbound = 2 };

struct TPacketBlock {
  std::uint32_t Interface = 0;
  std::uint64_t TimeUs = 0;  // since 1970-01-01 00:00 UTC
  std::span<const std::uint8_t> Data;
  TPacketDirection Direction = TPacketDirection::pdInbound;
  std::string_view Comment;  // none when empty
};
void AppendPacket(std::string& out, const TPacketBlock& block);

}  // namespace vorbel
