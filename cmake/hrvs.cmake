# Shared build helpers for the module folders.

# hrvs_module_tests(<module> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module, named hrvs_<module>_tests, run by ctest.
function(hrvs_module_tests module)
  if(NOT HRVS_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  set(target hrvs_${module}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
  set_tests_properties(${target} PROPERTIES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    ENVIRONMENT "HRVS_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data;QT_QPA_PLATFORM=offscreen"
    TIMEOUT 900)
endfunction()

# hrvs_fuzz_target(<name> SOURCES <files...> LIBS <targets...> CORPUS <dir> [SECONDS <n>])
# The source defines LLVMFuzzerTestOneInput. Built with clang, the target is a real
# libFuzzer binary and ctest runs it for a few seconds from the seed corpus; built with
# another compiler, a small replay driver feeds every seed file through it once.
function(hrvs_fuzz_target name)
  if(NOT HRVS_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SECONDS)
    set(ARG_SECONDS 5)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    add_test(NAME ${name}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
              $<TARGET_FILE:${name}> -max_total_time=${ARG_SECONDS} -rss_limit_mb=2048
              -timeout=10 -print_final_stats=1 ${work} ${ARG_CORPUS})
    file(MAKE_DIRECTORY ${work})
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name} ${ARG_CORPUS})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()
