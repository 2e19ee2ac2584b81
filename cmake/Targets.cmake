# selfservice_link(TARGET SCOPE LIBS...): links the libraries that exist. Screens and interface files register
# themselves by name from static initialisers nobody references, so the application's and the framework's
# libraries are always linked whole: the program, every test program and every tool see the same registry.
# The project's libraries are linked dependents first (the reverse of the order they are declared in), so that
# CMake never has to repeat one on the link line: a whole archive named twice would define its symbols twice.
function(selfservice_link target scope)
  get_property(declared GLOBAL PROPERTY SELFSERVICE_LIBRARIES)
  set(ranked "")
  set(others "")
  foreach(lib IN LISTS ARGN)
    list(FIND declared ${lib} index)
    if(index GREATER_EQUAL 0)
      math(EXPR rank "100000 - ${index}")
      list(APPEND ranked "${rank}:${lib}")
    elseif(TARGET ${lib})
      list(APPEND others ${lib})
    endif()
  endforeach()
  list(SORT ranked COMPARE NATURAL)
  foreach(entry IN LISTS ranked)
    string(REGEX REPLACE "^[0-9]+:" "" lib "${entry}")
    if(lib MATCHES "^(app|framework)_")
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      target_link_libraries(${target} ${scope} ${lib})
    endif()
  endforeach()
  if(others)
    target_link_libraries(${target} ${scope} ${others})
  endif()
endfunction()

# selfservice_library(NAME DIR DEPS ...): a static library of every .cpp in DIR, linked to its direct dependencies.
# Skipped while DIR has no sources; dependencies that do not exist (yet) are left out.
function(selfservice_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  selfservice_link(${name} PUBLIC ${ARG_DEPS})
  if(SELFSERVICE_PCH)
    target_precompile_headers(${name} PRIVATE <nlohmann/json.hpp> <string> <vector> <memory> <functional> <map>)
  endif()
  set_property(GLOBAL APPEND PROPERTY SELFSERVICE_LIBRARIES ${name})
endfunction()

# selfservice_test(DIR LIBS ...): one GoogleTest executable per test folder,
# named after the folder (tests/platform/foundation -> test_platform_foundation).
function(selfservice_test dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${dir}")
  add_executable(${name} ${sources})
  selfservice_link(${name} PRIVATE ${ARG_LIBS})
  target_link_libraries(${name} PRIVATE test_support GTest::gtest_main GTest::gmock)
  if(SELFSERVICE_PCH)
    target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <nlohmann/json.hpp> <string> <vector> <memory> <functional>)
  endif()
  set(environment "SELFSERVICE_SOURCE_DIR=${CMAKE_SOURCE_DIR};UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_leaks=1")
  # Each test on its own (label "single"), for `ctest -R Name` and for finding which test failed.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS single ENVIRONMENT "${environment}")
  # The whole suite's run (label "shard"): every test of the program, in a few processes rather than one
  # process per test, whose start-up under the sanitizers costs more than most tests.
  foreach(index RANGE 1 ${SELFSERVICE_TEST_SHARDS})
    math(EXPR shard "${index} - 1")
    add_test(NAME ${name}.shard${index} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name}.shard${index} PROPERTIES LABELS shard TIMEOUT 1500
      ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${SELFSERVICE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
set(SELFSERVICE_TEST_SHARDS 4 CACHE STRING "Processes per test program in the whole suite's run")
