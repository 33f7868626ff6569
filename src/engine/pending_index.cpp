#include "engine/pending_index.h"

#include <algorithm>

namespace vorbel {

// FNV-1a over the PDU, the address, the value and the purpose; the mark between the PDU and the
// address keeps a byte moved from one to the other from giving the same hash as a rule.
std::size_t TPendingIndex::THash::operator()(const TKeyView& key) const {
  std::uint64_t hash = 14695981039346656037ULL;
  const auto mix = [&hash](std::uint64_t byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (const std::uint8_t byte : key.Pdu)
    mix(byte);
  mix(0x100U);  // separates the PDU from the address
  for (const std::uint8_t byte : key.Addr)
    mix(byte);
  mix(static_cast<std::uint32_t>(key.Value));
  mix(static_cast<std::uint64_t>(key.Purpose) + 0x200U);
  return static_cast<std::size_t>(hash);
}

bool TPendingIndex::TEqual::Same(const TKeyView& a, const TKeyView& b) {
  return a.Value == b.Value && a.Purpose == b.Purpose && std::ranges::equal(a.Pdu, b.Pdu) &&
         std::ranges::equal(a.Addr, b.Addr);
}

bool TPendingIndex::Contains(const TBytes& pdu, const TBytes& addr, std::int32_t value,
                             TReqPurpose purpose) const {
  return FCounts.contains(TKeyView{pdu, addr, value, purpose});
}

void TPendingIndex::Add(const TPack& pack) {
  ++FCounts[KeyOf(pack)];
}

void TPendingIndex::Drop(const TPack& pack) {
  const auto found = FCounts.find(TKeyView{pack.Pdu, pack.Addr, pack.Value, pack.Purpose});
  if (found == FCounts.end()) return;
  if (--found->second == 0) FCounts.erase(found);
}

}  // namespace vorbel
