# -DVANTOREL_FUZZ=ON (with clang) builds one libFuzzer binary per harness of fuzz/, over the same
# area libraries the app links, in a build folder of its own (scripts/fuzz makes build-fuzz).
# Everything we compile carries the fuzzer's coverage and AddressSanitizer with
# UndefinedBehaviorSanitizer; only the harnesses link libFuzzer's main. Without it, fuzz/ builds
# tst_fuzz_replay, which replays the corpus through every harness in the normal suite.
option(VANTOREL_FUZZ "Build the fuzz harnesses as libFuzzer binaries (clang)" OFF)

if(VANTOREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VANTOREL_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++.")
  endif()
  # clang 14 reports the coroutine frames' resume pointers as mismatched function calls.
  set(VANTOREL_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-sanitize=function
    -fno-omit-frame-pointer)
  add_compile_options(-fsanitize=fuzzer-no-link ${VANTOREL_FUZZ_FLAGS} -O1 -Wno-unknown-warning-option)
  add_link_options(${VANTOREL_FUZZ_FLAGS})
endif()
