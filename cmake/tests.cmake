# How a test is registered, with what CTest needs to run it beside the
# others: scripts/test.sh runs each build's tests with ctest -j, since most
# of the long ones wait (on servers, namespaces, Wine and the program's own
# pauses) rather than compute. Included from CMakeLists.txt.
#
#   kelvara_test(NAME name COMMAND command... [WAITS] [COST seconds]
#                [LOCKS resource...] [LABELS label...] [ENVIRONMENT VAR=VALUE...]
#                [FIXTURES_SETUP fixture...] [FIXTURES_REQUIRED fixture...])
#
# WAITS marks a test that mostly waits: it gets the label "waits" (ctest -L
# waits runs those alone). COST is about how many seconds the test takes, so
# that CTest starts the longest first where it has not timed them yet (a
# fresh build folder). LOCKS names what the test shares with tests that may
# run at the same time and must have alone (RESOURCE_LOCK): a folder of the
# build it prepares or writes, an X display. What each test makes for itself
# is not shared: a port in its own network namespace, a temporary folder, a
# Wine prefix of its own (tests/windows/own-wine.sh). Something that many
# tests read once one test has made it is a fixture (FIXTURES_SETUP on the
# test that makes it, FIXTURES_REQUIRED on those that read it).
#
#   kelvara_python_tests(NAME name SCRIPT script.py EACH class|method
#                        COMMAND command... [the options of kelvara_test])
#
# One test for each unittest class, or each test method, of SCRIPT (listed
# by tests/list_tests.py when CMake configures), named NAME.Class or
# NAME.Class.test_method: COMMAND with that name appended, which COMMAND
# hands to the script's unittest.main(). A class whose setUpClass makes
# something that all its methods share is run whole (EACH class) unless
# that moves to a fixture.

function(kelvara_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "WAITS" "NAME;COST"
                        "COMMAND;LOCKS;LABELS;ENVIRONMENT;FIXTURES_SETUP;FIXTURES_REQUIRED")
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  kelvara_test_properties(${arg_NAME})
endfunction()

function(kelvara_python_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "WAITS" "NAME;COST;SCRIPT;EACH"
                        "COMMAND;LOCKS;LABELS;ENVIRONMENT;FIXTURES_SETUP;FIXTURES_REQUIRED")
  execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/list_tests.py
                          ${arg_SCRIPT} ${arg_EACH}
                  OUTPUT_VARIABLE names RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "Cannot list the tests of ${arg_SCRIPT}")
  endif()
  # A test added to the script, or to a module it imports, is listed at the
  # next build.
  file(GLOB modules ${PROJECT_SOURCE_DIR}/tests/*.py ${PROJECT_SOURCE_DIR}/tests/*/*.py)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${modules})
  string(REPLACE "\n" ";" names "${names}")
  foreach(name IN LISTS names)
    if(name)
      add_test(NAME ${arg_NAME}.${name} COMMAND ${arg_COMMAND} ${name})
      kelvara_test_properties(${arg_NAME}.${name})
    endif()
  endforeach()
endfunction()

# The properties of kelvara_test's options, for the test `name`, from the
# caller's parsed arguments.
macro(kelvara_test_properties name)
  if(arg_WAITS)
    list(APPEND arg_LABELS waits)
  endif()
  foreach(property LABELS ENVIRONMENT FIXTURES_SETUP FIXTURES_REQUIRED COST)
    if(DEFINED arg_${property})
      set_property(TEST ${name} PROPERTY ${property} ${arg_${property}})
    endif()
  endforeach()
  if(DEFINED arg_LOCKS)
    set_property(TEST ${name} PROPERTY RESOURCE_LOCK ${arg_LOCKS})
  endif()
endmacro()
