/*
 * Appends pcapng blocks to a byte string. Each block is opened by Begin, which leaves its length
 * at zero, then gets its fixed fields and its options, closed by EndOptions, and is completed by
 * Finish, which knows the length at last. Numbers go through Put16 and Put32 or are shifted out
 * byte by byte, so the output is little-endian on whatever machine runs it.
 */
#include "traffic/pcapng_blocks.h"

namespace vorbel {

namespace {

constexpr std::uint32_t kSectionHeader = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescription = 0x00000001;
constexpr std::uint32_t kEnhancedPacket = 0x00000006;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;

constexpr std::uint16_t kOptEnd = 0;
constexpr std::uint16_t kOptComment = 1;
constexpr std::uint16_t kShbUserApplication = 4;
constexpr std::uint16_t kIfName = 2;
constexpr std::uint16_t kIfTimeResolution = 9;
constexpr std::uint8_t kMicroseconds = 6;  // 10^-6 s
constexpr std::uint16_t kEpbFlags = 2;

void Put16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFFU);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value & 0xFFFFU));
  Put16(out, static_cast<std::uint16_t>(value >> 16));
}

// Pads by the size of the whole string, not of the block, so a block must start at a multiple of
// 4; Finish leaves the string at one for the next block.
void Pad(std::string& out) {
  while (out.size() % 4 != 0)
    out += '\0';
}

void PutOption(std::string& out, std::uint16_t code, std::string_view value) {
  Put16(out, code);
  // The length is the value's own, without the padding: a one-byte value has length 1 and three
  // zero bytes after it.
  Put16(out, static_cast<std::uint16_t>(value.size()));
  out.append(value);
  Pad(out);
}

void PutTextOption(std::string& out, std::uint16_t code, std::string_view text) {
  // An option holds at most 65535 bytes; a longer text is cut.
  if (!text.empty()) PutOption(out, code, text.substr(0, 0xFFFF));
}

void EndOptions(std::string& out) {
  Put16(out, kOptEnd);
  Put16(out, 0);
}

// Starts a block at the end of out; Finish writes its length at both ends.
std::size_t Begin(std::string& out, std::uint32_t type) {
  const std::size_t start = out.size();
  Put32(out, type);
  Put32(out, 0);
  return start;
}

void Finish(std::string& out, std::size_t start) {
  Pad(out);
  // The 4 added bytes are the closing length field, not yet appended. A section header for
  // "Vorbel" has 40 bytes by now, so both length fields say 44.
  const auto length = static_cast<std::uint32_t>(out.size() - start + 4);
  Put32(out, length);
  // Fills in the zero that Begin left after the block type. The start is kept as an offset because
  // the string may have moved in memory while it grew.
  for (int i = 0; i < 4; ++i)
    out[start + 4 + static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFFU);
}

}  // namespace

void AppendSectionHeader(std::string& out, std::string_view application) {
  const std::size_t start = Begin(out, kSectionHeader);
  Put32(out, kByteOrderMagic);
  Put16(out, 1);  // version 1.0
  Put16(out, 0);
  Put32(out, 0xFFFFFFFFU);  // section length not given (-1)
  Put32(out, 0xFFFFFFFFU);
  PutTextOption(out, kShbUserApplication, application);
  EndOptions(out);
  Finish(out, start);
}

void AppendInterface(std::string& out, const TInterfaceBlock& block) {
  const std::size_t start = Begin(out, kInterfaceDescription);
  Put16(out, block.LinkType);
  Put16(out, 0);
  Put32(out, 0);  // no snapshot length limit
  PutTextOption(out, kIfName, block.Name);
  PutTextOption(out, kOptComment, block.Comment);
  PutOption(out, kIfTimeResolution,
            std::string_view(reinterpret_cast<const char*>(&kMicroseconds), 1));
  EndOptions(out);
  Finish(out, start);
}

void AppendPacket(std::string& out, const TPacketBlock& block) {
  const std::size_t start = Begin(out, kEnhancedPacket);
  Put32(out, block.Interface);
  // The high half of the time goes first, though each half is little-endian in itself: 4294967301
  // is written as 1, then 5.
  Put32(out, static_cast<std::uint32_t>(block.TimeUs >> 32));
  Put32(out, static_cast<std::uint32_t>(block.TimeUs & 0xFFFFFFFFU));
  // The captured and the original length are equal because no packet is cut, and neither counts
  // the padding.
  Put32(out, static_cast<std::uint32_t>(block.Data.size()));
  Put32(out, static_cast<std::uint32_t>(block.Data.size()));
  out.append(reinterpret_cast<const char*>(block.Data.data()), block.Data.size());
  Pad(out);
  PutTextOption(out, kOptComment, block.Comment);
  // The flags word is built apart because PutOption needs the value's length before it writes it.
  std::string flags;
  Put32(flags, static_cast<std::uint32_t>(block.Direction));
  PutOption(out, kEpbFlags, flags);
  EndOptions(out);
  Finish(out, start);
}

}  // namespace vorbel
