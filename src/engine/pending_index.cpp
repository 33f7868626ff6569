#include "engine/pending_index.h"

namespace vorbel {

// FNV-1a over the bytes that differ between the reads of one tab (the start address in the PDU
// and Value); the rest mixes in the same way.
std::size_t TPendingIndex::THash::operator()(const TKey& key) const {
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

bool TPendingIndex::Contains(const TBytes& pdu, const TBytes& addr, std::int32_t value,
                             TReqPurpose purpose) const {
  return FCounts.contains(TKey{pdu, addr, value, purpose});
}

void TPendingIndex::Add(const TPack& pack) {
  ++FCounts[KeyOf(pack)];
}

void TPendingIndex::Drop(const TPack& pack) {
  const auto found = FCounts.find(KeyOf(pack));
  if (found == FCounts.end()) return;
  if (--found->second == 0) FCounts.erase(found);
}

}  // namespace vorbel
