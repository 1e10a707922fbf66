# Shared helpers for the project's targets.

# -Wnull-dereference and -Wrestrict are left out: with optimisation, GCC 12 reports them inside
# libstdc++ (std::string concatenation, inlined accessors) where no fault exists.
function(tavrin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

# Collects the sources of the given subfolders (relative to the current source dir).
function(tavrin_glob_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Test code only drives the libraries, which keep the build type's optimisation; at -O1 it compiles in
# about two thirds of the time -O3 takes.
function(tavrin_test_optimisation target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
endfunction()

# One test executable per test folder: tavrin_add_test_dir(<name> <folder> LIBS <libs...> [COST <n>]);
# COST (about the seconds each of its cases takes) lets ctest start the slow cases first.
function(tavrin_add_test_dir name dir)
  cmake_parse_arguments(ARG "" "COST" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  tavrin_warnings(${name})
  tavrin_test_optimisation(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tavrin_test_support GTest::gtest GTest::gmock)
  if(NOT "tavrin_engine_window" IN_LIST ARG_LIBS)
    tavrin_precompile(${name} REUSE tavrin_test_support)
  endif()
  set(props TIMEOUT 300)
  if(TAVRIN_SANITIZE)
    math(EXPR timeout "300 * ${TAVRIN_SANITIZE_TIMEOUT_FACTOR}")
    set(props TIMEOUT ${timeout} FAIL_REGULAR_EXPRESSION "${TAVRIN_SANITIZER_REPORT_REGEX}")
  endif()
  if(ARG_COST)
    list(APPEND props COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# Precompiled headers: parsing the standard library, spdlog and the engine core costs about as much as
# compiling a typical file itself. tavrin_precompile(<target> HEADER <file>) precompiles <file> (from
# cmake/pch) for <target>; tavrin_precompile(<target> REUSE <other>) shares <other>'s copy, which needs
# the same compile flags on both. -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them.
function(tavrin_precompile target)
  cmake_parse_arguments(ARG "" "HEADER;REUSE" "" ${ARGN})
  if(ARG_REUSE)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE})
  else()
    target_precompile_headers(${target} PRIVATE ${TAVRIN_ROOT}/cmake/pch/${ARG_HEADER})
  endif()
  # GCC 12 does not keep `#pragma GCC diagnostic` in a precompiled header, and libstdc++'s char_traits.h
  # relies on one to silence these three warnings' false positives inside std::string at -O3.
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread>)
endfunction()
