# GoogleTest from the Debian sources, built with the same compiler and flags as
# the project (MinGW for the win64 preset, sanitizers for the native one).
#
# kwz_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
#   One executable, registered as ONE ctest test: under Wine every process
#   start costs time, so each test executable runs once and reports all its
#   cases in a GoogleTest XML file that tools/run-tests.sh sums up.
#
# kwz_add_script_test(<name> COMMAND <cmd...>)
#   A test driven by a shell script; the script may write its own XML report
#   to $KWZ_TEST_RESULTS/<name>.xml (see tools/testlib.sh), otherwise it
#   counts as one test.

set(KWZ_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results CACHE INTERNAL "")
set(KWZ_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

enable_testing()

if(EXISTS ${KWZ_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${KWZ_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  message(FATAL_ERROR "GoogleTest sources not found in ${KWZ_GTEST_SOURCE} (package googletest)")
endif()

if(CMAKE_CROSSCOMPILING)
  # Wine sees the Linux root as drive Z:.
  set(KWZ_RESULTS_ARG "Z:${KWZ_TEST_RESULTS}")
else()
  set(KWZ_RESULTS_ARG "${KWZ_TEST_RESULTS}")
endif()

function(kwz_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main kwz_warnings)
  add_test(NAME ${name} COMMAND ${name} --gtest_output=xml:${KWZ_RESULTS_ARG}/${name}.xml)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KWZ_SOURCE_DIR=${CMAKE_SOURCE_DIR};KWZ_BINARY_DIR=${CMAKE_BINARY_DIR}"
    LABELS "${ARG_LABELS}")
endfunction()

function(kwz_add_script_test name)
  cmake_parse_arguments(ARG "" "" "COMMAND;LABELS;DEPENDS" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "KWZ_SOURCE_DIR=${CMAKE_SOURCE_DIR};KWZ_BINARY_DIR=${CMAKE_BINARY_DIR};KWZ_TEST_RESULTS=${KWZ_TEST_RESULTS};KWZ_TEST_NAME=${name};KWZ_WINE=${CMAKE_BINARY_DIR}/wine-run"
    LABELS "${ARG_LABELS}")
endfunction()
