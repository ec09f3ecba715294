# -DVANTOREL_SANITIZE=ON builds our code with AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build folder of its own (scripts/test makes one when VANTOREL_SANITIZERS=1). Qt and its
# web engine stay as Debian ships them: only what we compile is checked.
option(VANTOREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(VANTOREL_SANITIZER_TEST_ENVIRONMENT "")
if(VANTOREL_SANITIZE)
  # Frame pointers keep the reports' stacks whole; any undefined behaviour ends the test.
  set(VANTOREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  # -O1, as the sanitizers' own guides advise: instrumented code compiles in three fifths of the
  # time it takes at -O2, and fewer frames of a report are lost to inlining.
  # At -O1 GCC warns of optionals it cannot follow (as the CI main tree's -O1 does).
  add_compile_options(${VANTOREL_SANITIZER_FLAGS} -O1 -Wno-maybe-uninitialized)
  add_link_options(${VANTOREL_SANITIZER_FLAGS})
  # The tests' environment, which child processes (the host that tst_e2e_quit starts) inherit:
  # - halt_on_error: the first report ends the process, with a non-zero exit code;
  # - print_stacktrace: a UBSan report says where it came from;
  # - new_delete_type_mismatch=0: the web engine's Chromium frees its own objects with sized
  #   deletes of a base type, inside Debian's library, when a web view goes away;
  # - fast_unwind_on_malloc=0: Debian's libraries keep no frame pointers, so only the slow
  #   unwinder gives an allocation's whole stack, which the leak suppressions match against;
  # - suppressions: reports inside Debian's libraries that are no fault of ours (see the files).
  set(supp "${CMAKE_CURRENT_LIST_DIR}/sanitizers")
  set(VANTOREL_SANITIZER_TEST_ENVIRONMENT
    "ASAN_OPTIONS=halt_on_error=1:new_delete_type_mismatch=0:fast_unwind_on_malloc=0"
    "LSAN_OPTIONS=suppressions=${supp}/leaks.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${supp}/undefined.supp")
  unset(supp)
endif()
