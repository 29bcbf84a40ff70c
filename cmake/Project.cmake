# Shared helpers: our warnings as errors on our own targets, and the test-executable helper.

# GCC 12's -Wrestrict misfires at -O3 inside std::string's own copies (chains of +), so with it
# that warning does not fail the build.
set(RELP_EXTRA_WARNINGS "")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12 AND
   CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(RELP_EXTRA_WARNINGS -Wno-error=restrict)
endif()

function(relp_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
    $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage> ${RELP_EXTRA_WARNINGS})
endfunction()

# relp_test(NAME SOURCES... LIBS ... [NO_ENTRY] [SHARDS n]): one GoogleTest executable per area, run
# by ctest; NO_ENTRY leaves its ctest entries to the caller (a suite split into several).
function(relp_test name)
  cmake_parse_arguments(T "NO_ENTRY" "SHARDS" "SOURCES;LIBS" ${ARGN})
  # Every test program carries the leak checker's suppressions of the font libraries' caches, and
  # puts stand-ins for the printer tools, the opener and the office suite first on PATH.
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/lsan_suppressions.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/stand_ins.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_source_files_properties(${PROJECT_SOURCE_DIR}/tests/support/stand_ins.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  relp_warnings(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE RELP_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  # One ctest entry per program: a process per case would repeat each program's start-up and its
  # shared fixtures (seeded databases) hundreds of times, which under the sanitizers dominated the
  # run. A case alone: the program with --gtest_filter.
  # SHARDS n: a long program as n entries that run side by side, each a process with every n-th
  # case (the test framework's own sharding), so a new case always lands in one of them.
  if(T_SHARDS AND NOT T_NO_ENTRY)
    math(EXPR last "${T_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_${i} COMMAND ${name} --gtest_brief=1)
      set_tests_properties(${name}_${i} PROPERTIES TIMEOUT 900
                           ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
  elseif(NOT T_NO_ENTRY)
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  endif()
endfunction()

# relp_embed(TARGET VAR FILE): embeds a data file into TARGET as `extern const unsigned char VAR[]`
# (NUL-terminated) and `extern const unsigned long VAR_size`.
function(relp_embed target var file)
  get_filename_component(abs ${file} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${var}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${abs} -DOUT=${out} -DVAR=${var} -P ${PROJECT_SOURCE_DIR}/cmake/Embed.cmake
    DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/cmake/Embed.cmake VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# The component members of form classes, generated from their form data.
include(${CMAKE_CURRENT_LIST_DIR}/FormMembers.cmake)
