# Writes one ctest entry per test suite of a test program (suites sharing a costly
# helper share one, below): a process per suite
# instead of a process per test keeps start-up (costly under the sanitizers) small.
# Called after each link with TEST_EXECUTABLE, TEST_ENVIRONMENT and OUTPUT_FILE.

# Slow groups carry a ctest label, given by the start of the suite's name, so that
# `ctest -LE 'browser|wine|install|fuzz|editor'` leaves them out between edits: a
# suite named Browser... is labelled browser, Editor... editor (a test that starts
# an editor or node), and so on. A new slow group is one more pair here.
set(kSlowSuitePrefixes Browser browser Editor editor Wine wine Install install Fuzz fuzz)
# Suites that share a costly helper run together, as one entry named by their common
# start: every Browser... suite looks through one headless browser, started once.
set(kOneProcessPrefixes Browser)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed: ${result}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(added "")
foreach(line IN LISTS lines)
  # Suite lines start in the first column; "  # TypeParam = ..." comments follow some.
  if(line MATCHES "^([^ #][^ ]*)\\.")
    set(suite "${CMAKE_MATCH_1}")
    set(filter "${suite}.*")
    foreach(prefix IN LISTS kOneProcessPrefixes)
      if(suite MATCHES "^${prefix}")
        set(suite "${prefix}")
        set(filter "${prefix}*")
      endif()
    endforeach()
    list(FIND added "${suite}" seen)
    if(seen GREATER -1)
      continue()
    endif()
    list(APPEND added "${suite}")
    set(labels "")
    set(pairs ${kSlowSuitePrefixes})
    while(pairs)
      list(POP_FRONT pairs prefix label)
      if(suite MATCHES "^${prefix}")
        set(labels " LABELS ${label}")
      endif()
    endwhile()
    # Suites that sweep every storage call of whole builds take a minute: labelled sweep.
    if(suite MATCHES "Sweep$")
      set(labels " LABELS sweep")
    endif()
    string(APPEND script
      "add_test([==[${suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
      "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]${labels})\n")
  endif()
endforeach()
file(WRITE "${OUTPUT_FILE}" "${script}")
