# Writes one ctest entry per test suite of a test program: a process per suite
# instead of a process per test keeps start-up (costly under the sanitizers) small.
# Called after each link with TEST_EXECUTABLE, TEST_ENVIRONMENT and OUTPUT_FILE.
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed: ${result}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column; "  # TypeParam = ..." comments follow some.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==])\n")
    # Suites that sweep every storage call of whole builds take minutes: `ctest -LE sweep` skips them.
    if(suite MATCHES "Sweep$")
      string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES LABELS sweep)\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUTPUT_FILE}" "${script}")
