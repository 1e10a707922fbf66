# The sanitizer build (TAVRIN_SANITIZE=ON, run by `./test --sanitize`).
#
# Runs abort on the first report (ASAN_OPTIONS/UBSAN_OPTIONS set by ./test), so an exit-code test
# fails; the output check below also fails the tests that look only at their output (a pass
# expression) or expect a failing exit, and the tests that start the game or a tool as a child
# process, whose report lands in the same output.

# Tracking variable locations for the debugger makes an instrumented file take three times as long to
# compile; the reports need only the functions and lines, which stay.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fno-var-tracking>)
# With the instrumentation GCC 12 reports uninitialised reads inside libstdc++'s <regex> (the
# std::function moved between automaton states) that it does not report in a plain build.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)

set(TAVRIN_SANITIZER_REPORT_REGEX
  "ERROR: AddressSanitizer|ERROR: LeakSanitizer|SUMMARY: UndefinedBehaviorSanitizer|: runtime error: ")
# Instrumented runs are several times slower: every test gets this many times its usual time limit.
set(TAVRIN_SANITIZE_TIMEOUT_FACTOR 4)

# Applies the output check and the longer time limits to every test added with add_test() in the
# current folder (the GoogleTest cases get theirs in tavrin_add_test_dir). Called deferred at the end
# of tests/CMakeLists.txt, so it sees every test added there.
function(tavrin_sanitize_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test ${tests})
    get_test_property(${test} TIMEOUT timeout)
    if(timeout)
      math(EXPR timeout "${timeout} * ${TAVRIN_SANITIZE_TIMEOUT_FACTOR}")
      set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
    endif()
    get_test_property(${test} FAIL_REGULAR_EXPRESSION fail)
    if(fail)
      list(APPEND fail "${TAVRIN_SANITIZER_REPORT_REGEX}")
    else()
      set(fail "${TAVRIN_SANITIZER_REPORT_REGEX}")
    endif()
    set_tests_properties(${test} PROPERTIES FAIL_REGULAR_EXPRESSION "${fail}")
  endforeach()
endfunction()
