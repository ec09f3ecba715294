#pragma once

// A harness's entry. In a libFuzzer build (VANTOREL_LIBFUZZER) it is LLVMFuzzerTestOneInput, one
// harness per binary; otherwise it is registered by name, so that one binary (tst_fuzz_replay)
// links every harness and replays each one's corpus through it. Written as
//   VANTOREL_FUZZ_TARGET(json)(const std::uint8_t* data, std::size_t size) { ... return 0; }
// A harness returns 0, lets the reader's own refusals pass and aborts on anything that must
// not happen; an exception that leaves it is a finding too.

#include <cstddef>
#include <cstdint>

#ifdef VANTOREL_LIBFUZZER

#define VANTOREL_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput

#else

namespace vantorel::fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

/// Adds a harness under `name`; a second harness of one name is a build mistake and aborts.
bool registerTarget(const char* name, Target target);

} // namespace vantorel::fuzz

#define VANTOREL_FUZZ_TARGET(name)                                                                                     \
    static int vantorelFuzzTarget_##name(const std::uint8_t*, std::size_t);                                            \
    [[maybe_unused]] static const bool vantorelFuzzRegistered_##name =                                                 \
        ::vantorel::fuzz::registerTarget(#name, &vantorelFuzzTarget_##name);                                           \
    static int vantorelFuzzTarget_##name

#endif
