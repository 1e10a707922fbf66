# Every corpus file (and so every crash input kept there once fixed) fed to its target's entry function
# in the normal build, without libFuzzer: one replay executable and one test per target.
include(${TAVRIN_ROOT}/fuzzing/targets.cmake)
foreach(name ${TAVRIN_FUZZ_TARGETS})
  add_executable(fuzz_replay_${name} ${TAVRIN_ROOT}/fuzzing/${name}.cpp ${TAVRIN_ROOT}/fuzzing/replay_main.cpp)
  tavrin_warnings(fuzz_replay_${name})
  target_link_libraries(fuzz_replay_${name} PRIVATE tavrin_game)
  add_test(NAME fuzz.replay.${name} COMMAND fuzz_replay_${name} ${TAVRIN_ROOT}/fuzzing/corpus/${name})
  set_tests_properties(fuzz.replay.${name} PROPERTIES TIMEOUT 300
    PASS_REGULAR_EXPRESSION "inputs replayed, no failure")
endforeach()
