// The queue's index of its requests that still count for the duplicate check: every request not
// yet answered, by what makes two requests identical (purpose, value, device address and PDU).
// A poll of a 65535-register tab offers 586 reads while the previous 586 may still wait, and a
// scan of the queue for each of them took 586 x 586 comparisons per poll step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "engine/unit_types.h"

namespace vorbel {

class TPendingIndex {
 public:
  bool Contains(const TBytes& pdu, const TBytes& addr, std::int32_t value,
                TReqPurpose purpose) const;
  // A request starts or stops counting: it was queued, or answered, refused or taken out.
  void Add(const TPack& pack);
  void Drop(const TPack& pack);
  void Clear() { FCounts.clear(); }
  std::size_t Size() const { return FCounts.size(); }

 private:
  struct TKey {
    TBytes Pdu;
    TBytes Addr;
    std::int32_t Value = 0;
    TReqPurpose Purpose = TReqPurpose::rpConsole;
  };
  // A key over bytes held elsewhere: the check looks up without copying them.
  struct TKeyView {
    std::span<const std::uint8_t> Pdu;
    std::span<const std::uint8_t> Addr;
    std::int32_t Value = 0;
    TReqPurpose Purpose = TReqPurpose::rpConsole;
  };
  static TKeyView ViewOf(const TKey& key) { return {key.Pdu, key.Addr, key.Value, key.Purpose}; }
  struct THash {
    using is_transparent = void;
    std::size_t operator()(const TKeyView& key) const;
    std::size_t operator()(const TKey& key) const { return (*this)(ViewOf(key)); }
  };
  struct TEqual {
    using is_transparent = void;
    static bool Same(const TKeyView& a, const TKeyView& b);
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return Same(View(a), View(b));
    }
    static TKeyView View(const TKey& key) { return ViewOf(key); }
    static const TKeyView& View(const TKeyView& key) { return key; }
  };
  static TKey KeyOf(const TPack& pack) { return {pack.Pdu, pack.Addr, pack.Value, pack.Purpose}; }

  // Identical requests may be queued while an earlier one's answer is being handled, so a key
  // counts its requests.
  std::unordered_map<TKey, std::uint32_t, THash, TEqual> FCounts;
};

}  // namespace vorbel
