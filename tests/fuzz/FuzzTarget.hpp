// SPDX-License-Identifier: GPL-3.0-or-later
// One fuzz target per file:
//
//   TORVIA_FUZZ_TARGET("css-colours") { ... input ... }
//
// In the fuzzing build (clang, libFuzzer; TORVIA_LIBFUZZER defined) the body
// is the program's LLVMFuzzerTestOneInput. In the normal build it registers
// itself under its name, and the corpus replay test feeds it every file of
// corpus/<name>. A body raises nothing: it catches exactly the failures the
// program's own callers handle, so anything else that escapes is a fault.
// FUZZ_REQUIRE states what must hold for every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace torvia::fuzz {

using Entry = void (*)(std::string_view input);

struct Target {
    const char* name;
    Entry entry;
};

inline std::vector<Target>& targets() {
    static std::vector<Target> all;
    return all;
}

struct Registration {
    Registration(const char* name, Entry entry) { targets().push_back({name, entry}); }
};

[[noreturn]] inline void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: does not hold: %s\n", file, line, what);
    std::abort();
}

} // namespace torvia::fuzz

#define FUZZ_REQUIRE(cond)                                                                                             \
    do {                                                                                                               \
        if (!(cond)) ::torvia::fuzz::fail(#cond, __FILE__, __LINE__);                                                  \
    } while (0)

#ifdef TORVIA_LIBFUZZER
#define TORVIA_FUZZ_TARGET(name)                                                                                       \
    static void fuzzOne(std::string_view input);                                                                       \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {                                \
        fuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));                                          \
        return 0;                                                                                                      \
    }                                                                                                                  \
    static void fuzzOne(std::string_view input)
#else
#define TORVIA_FUZZ_TARGET(name)                                                                                       \
    static void fuzzOne(std::string_view input);                                                                       \
    static const ::torvia::fuzz::Registration fuzzRegistration(name, &fuzzOne);                                        \
    static void fuzzOne(std::string_view input)
#endif
