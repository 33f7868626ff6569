// What the fuzz targets share: a check of an invariant that stops the run with a message in every
// build type, so that a broken rule is a finding just like a sanitizer report, and the reading of
// byte strings and texts out of the fuzzer's input.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/unit_types.h"
#include "support/temp_folder.h"

namespace vorbel::fuzz {

[[noreturn]] inline void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::abort();
}

inline TBytes TakeBytes(FuzzedDataProvider& input, std::size_t maxSize) {
  return input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, maxSize));
}

inline std::string TakeText(FuzzedDataProvider& input, std::size_t maxSize) {
  return input.ConsumeRandomLengthString(maxSize);
}

// A file of that name in a scratch folder made once per run and removed at its end: the targets
// that read files write their input there.
inline std::string ScratchFile(const std::string& name) {
  static const test::TTempFolder folder;
  return folder.File(name);
}

}  // namespace vorbel::fuzz

#define VORBEL_FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::vorbel::fuzz::Fail(#condition, __FILE__, __LINE__))
