# QtTest bakes each test's absolute source and build folders into its objects (for
# QFINDTESTDATA, which no test here uses). Fixed values keep the compile lines of test objects
# alike in every clone, so that a clone in another folder reuses the compile cache.
get_target_property(test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER test_definitions EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
list(APPEND test_definitions "QT_TESTCASE_BUILDDIR=\".\"" "QT_TESTCASE_SOURCEDIR=\".\"")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${test_definitions}")

# vantorel_add_test(NAME tst_core SOURCES ... [LIBS ...] [TIMEOUT s])
# One QtTest binary per area, registered with CTest and run offscreen.
function(vantorel_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  qt_add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  vantorel_warnings(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests"
    BUILD_RPATH "${VANTOREL_DATA_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(VANTOREL_SANITIZE)
    # The sanitizers slow a binary several times over, more so on a busy machine.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  # A runtime folder per test: the app's single-instance socket lives there, so two tests (or two
  # clones) running at once never hand their links to each other. Qt wants it private (0700).
  set(runtime_dir "${CMAKE_BINARY_DIR}/test-runtime/${T_NAME}")
  file(MAKE_DIRECTORY "${runtime_dir}")
  file(CHMOD "${runtime_dir}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # A temporary folder per test as well: a test that counts what the app leaves there must not
  # see what another test binary (or clone) writes there at the same time.
  set(temp_dir "${CMAKE_BINARY_DIR}/test-temp/${T_NAME}")
  file(MAKE_DIRECTORY "${temp_dir}")
  # The map hosts default to the real services: every test starts with them on a loopback port
  # where nothing listens, so a test that forgets to point one at the simulator reaches no one.
  set(map_hosts "VANTOREL_MAP_TILE_ORIGIN=https://127.0.0.1:1;VANTOREL_MAP_SERVICE_ORIGIN=https://127.0.0.1:1;VANTOREL_MAP_SCRIPT_ORIGIN=https://127.0.0.1:1")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "TMPDIR=${temp_dir};XDG_RUNTIME_DIR=${runtime_dir};QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --no-sandbox --disable-background-networking --disable-component-update --disable-sync;VANTOREL_SCREENSHOT_DIR=${CMAKE_BINARY_DIR}/screenshots;${map_hosts}")
  if(VANTOREL_SANITIZER_TEST_ENVIRONMENT)
    set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT ${VANTOREL_SANITIZER_TEST_ENVIRONMENT})
  endif()
endfunction()
