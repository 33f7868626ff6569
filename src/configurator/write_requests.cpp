/*
 * Turns one group into PDUs along one of three paths: standard coil requests for tables 1 and 2 in
 * the layout clBits, otherwise one request per register or blocks of 16-bit words. A block carries
 * only the address of its first entry, so the group's entries must have consecutive addresses, as
 * ReadConfigGroups builds them. Single writes carry each address themselves.
 */
#include "configurator/write_requests.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/write_pdus.h"

namespace vorbel {
namespace {

// High byte first, as Modbus sends words: 0x1234 becomes 12h, 34h.
void PutWord(TBytes& bytes, std::uint16_t word) {
  bytes.push_back(static_cast<std::uint8_t>(word >> 8));
  bytes.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

std::vector<TBytes> StandardCoilRequests(const TConfigGroup& group, bool singleWrites) {
  std::vector<TBytes> requests;
  if (singleWrites) {
    for (const TRegEntry& reg : group.Regs)
      requests.push_back(WriteCoilRequest(reg.Addr, reg.Value != 0));
    return requests;
  }
  for (std::size_t first = 0; first < group.Regs.size(); first += kMaxWriteCoils) {
    const std::size_t count = std::min(kMaxWriteCoils, group.Regs.size() - first);
    std::vector<bool> coils(count);
    for (std::size_t i = 0; i < count; ++i)
      coils[i] = group.Regs[first + i].Value != 0;
    // count is never 0 here, since an empty group skips the loop.
    requests.push_back(*WriteCoilsRequest(group.Regs[first].Addr, coils));
  }
  return requests;
}

}  // namespace

std::vector<TBytes> WriteRequests(const TConfigGroup& group, bool singleWrites,
                                  TCoilLayout layout) {
  const bool bits = group.FuncCode == 1 || group.FuncCode == 2;
  const bool words = group.FuncCode == 3 || group.FuncCode == 4;
  std::vector<TBytes> requests;
  if (!bits && !words) return requests;
  if (bits && layout == TCoilLayout::clBits) return StandardCoilRequests(group, singleWrites);

  if (singleWrites) {
    const std::uint8_t function = bits ? 0x05 : 0x06;
    for (const TRegEntry& reg : group.Regs) {
      TBytes pdu{function};
      PutWord(pdu, reg.Addr);
      PutWord(pdu, reg.Value);
      requests.push_back(std::move(pdu));
    }
    return requests;
  }

  const std::uint8_t function = bits ? 0x0F : 0x10;
  for (std::size_t first = 0; first < group.Regs.size(); first += kMaxWriteCount) {
    // 300 registers from address 0 give blocks of 123, 123 and 54, at addresses 0, 123 and 246.
    const std::size_t count = std::min(kMaxWriteCount, group.Regs.size() - first);
    // function, address, count, byte count, then two bytes per register
    TBytes pdu;
    pdu.reserve(6 + 2 * count);
    pdu.push_back(function);
    PutWord(pdu, group.Regs[first].Addr);
    PutWord(pdu, static_cast<std::uint16_t>(count));
    // At most 246, for 123 registers; from 128 registers on the value would no longer fit its
    // byte.
    pdu.push_back(static_cast<std::uint8_t>(2 * count));
    for (std::size_t i = first; i < first + count; ++i)
      PutWord(pdu, group.Regs[i].Value);
    requests.push_back(std::move(pdu));
  }
  return requests;
}

}  // namespace vorbel
