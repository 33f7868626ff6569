# Warnings are an interface target linked into each of our targets, never global flags,
# so that third-party code pulled in through find_package is not held to them.
add_library(vorbel_warnings INTERFACE)
target_compile_options(vorbel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow
                       -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
                       -Wimplicit-fallthrough)
# g++ 12 at -O2 and above reports "literal" + std::string as overlapping memcpy (GCC bug 105329)
# and inlined std::vector copies as out of bounds (GCC bug 107852); the sanitizer builds check
# the real thing.
target_compile_options(vorbel_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
option(VORBEL_WERROR "Treat warnings as errors" ON)
if(VORBEL_WERROR)
  target_compile_options(vorbel_warnings INTERFACE -Werror)
endif()
