# -DVANTOREL_SANITIZE=ON builds our code with AddressSanitizer and UndefinedBehaviorSanitizer,
# in a build folder of its own (scripts/test makes one when VANTOREL_SANITIZERS=1). Qt and its
# web engine stay as Debian ships them: only what we compile is checked.
option(VANTOREL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

set(VANTOREL_SANITIZER_TEST_ENVIRONMENT "")
if(VANTOREL_SANITIZE)
  # Frame pointers keep the reports' stacks whole; any undefined behaviour ends the test.
  set(VANTOREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_compile_options(${VANTOREL_SANITIZER_FLAGS})
  add_link_options(${VANTOREL_SANITIZER_FLAGS})
  set(VANTOREL_SANITIZER_TEST_ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1")
endif()
