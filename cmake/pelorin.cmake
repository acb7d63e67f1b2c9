# Sources of one directory for the platform being built: name.cc always,
# name_posix.cc only on POSIX, name_win.cc only on Windows.
function(pelorin_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cc)
  if(WIN32)
    list(FILTER all EXCLUDE REGEX "_posix(_test)?\\.cc$")
  else()
    list(FILTER all EXCLUDE REGEX "_win(_test)?\\.cc$")
  endif()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One GoogleTest binary from the *_test.cc files of a directory. NATIVE_ONLY
# binaries are not built for Windows (scenario tests that drive the POSIX build).
function(pelorin_test_binary name dir)
  cmake_parse_arguments(arg "NATIVE_ONLY" "" "LIBS" ${ARGN})
  if(arg_NATIVE_ONLY AND WIN32)
    return()
  endif()
  pelorin_sources(srcs ${dir})
  list(FILTER srcs INCLUDE REGEX "_test\\.cc$")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gmock GTest::gtest_main)
  if(WIN32)
    # Each binary is one test under Wine: starting a Windows process per test case
    # would cost more than the cases themselves.
    add_test(NAME ${name} COMMAND ${name})
  else()
    # The programs under test never reach the machine's own system bus (and its
    # logind); the tests that want one start a private bus.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT
                         "DBUS_SYSTEM_BUS_ADDRESS=unix:path=${PROJECT_BINARY_DIR}/no-system-bus")
  endif()
endfunction()
