# project_test(): how every test of the suite is built and registered with CTest.

# An instrumented build (scripts/sanitize.sh) runs several times slower: its tests get longer.
set(TEST_TIMEOUT_SCALE 1 CACHE STRING "Factor applied to every test's TIMEOUT")

# Where the tests keep their files: a memory file system where the machine has one. Every commit
# of the engine syncs the file to disk, and on a busy disk those syncs, not the tests' own work,
# took most of the suite's time. An empty value leaves the system's temporary folder.
if(IS_DIRECTORY /dev/shm)
  set(default_test_temp /dev/shm)
else()
  set(default_test_temp "")
endif()
set(TEST_TEMP_DIR "${default_test_temp}" CACHE PATH "Temporary folder of the tests (TMPDIR)")
set(TEST_ENVIRONMENT "LC_ALL=C.UTF-8")
if(TEST_TEMP_DIR)
  list(APPEND TEST_ENVIRONMENT "TMPDIR=${TEST_TEMP_DIR}")
endif()

# project_test(name sources... LIBS libs... [FUNCTIONS f...] [BOTH_ENGINES]): one QtTest
# executable registered with CTest; with FUNCTIONS, each of those test functions is a CTest test
# of its own (name:function), so that long ones run side by side. BOTH_ENGINES registers every
# test twice: as itself on database files (label "file") and with "_postgresql" appended on the
# PostgreSQL server of ORVANTA_TEST_POSTGRESQL (label "postgresql"; see
# tests/support/testlocation.h).
function(project_test name)
  cmake_parse_arguments(T "BOTH_ENGINES" "TIMEOUT" "SOURCES;LIBS;FUNCTIONS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  project_warnings(${name})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  if(T_BOTH_ENGINES)
    target_link_libraries(${name} PRIVATE test_location)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${TEST_TIMEOUT_SCALE}")
  set(functions "-")
  if(T_FUNCTIONS)
    set(functions ${T_FUNCTIONS})
  endif()
  foreach(function IN LISTS functions)
    if(function STREQUAL "-")
      set(test ${name})
      set(arguments "")
    else()
      set(test ${name}:${function})
      set(arguments ${function})
    endif()
    add_test(NAME ${test} COMMAND ${name} ${arguments})
    set_tests_properties(${test} PROPERTIES TIMEOUT ${T_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${TEST_ENVIRONMENT}")
    if(T_BOTH_ENGINES)
      set_tests_properties(${test} PROPERTIES LABELS file)
      add_test(NAME ${test}_postgresql COMMAND ${name} ${arguments})
      set_tests_properties(${test}_postgresql PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS postgresql
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${TEST_ENVIRONMENT};ORVANTA_TEST_ENGINE=postgresql")
    endif()
  endforeach()
endfunction()
