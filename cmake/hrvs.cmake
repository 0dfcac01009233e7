# Shared build helpers for the module folders.
include(GoogleTest)

# hrvs_headers(<target> <folder>...)
# Gives <target> a public include folder of its own that holds only <folder>s (as links to
# the source folders), so "module/header.h" resolves only for targets that link the module:
# an include of a module the target does not link fails to build.
function(hrvs_headers target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(folder ${ARGN})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${folder})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Unity builds: the sources of a target compile in batches of a few files each, so the
# headers they share (GoogleTest, Asio, the module's own) are parsed once per batch rather
# than once per file. Only targets whose files are known to live together (no clashing
# file-local names) turn it on, through hrvs_unity or the UNITY keyword of
# hrvs_module_tests; HRVS_UNITY=OFF compiles every file on its own again, e.g. to check that
# each file includes what it uses.
option(HRVS_UNITY "Compile the targets that allow it in batches of source files" ON)
# Eight files keep a developer's rebuild of one changed file short; CI's normal build, which
# compiles everything once, gives 16 (.ci/run).
set(HRVS_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per batch of a unity build")
# Test files share more headers (GoogleTest, the simulated peers, the module under test) and
# change less often than library files: one batch of 16 compiled in a fifth less CPU time
# than two batches of 8.
set(HRVS_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Source files per batch of a test executable's unity build")

# hrvs_unity(<target>...)
function(hrvs_unity)
  if(NOT HRVS_UNITY)
    return()
  endif()
  foreach(target ${ARGN})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${HRVS_UNITY_BATCH_SIZE})
    # A class defined in a source file (a pimpl's Impl) may hold types of that file's
    # anonymous namespace. Once the file is included into a batch, g++ takes it for a
    # header and warns as if the class could be defined in several units; it is still
    # defined in one. Builds without batches keep the warning.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endforeach()
endfunction()

# Each test case is a ctest entry of its own: a failure names its case, and a crash or hang
# in one case cannot hide the others. Under the sanitizers every process start costs a few
# tenths of a second; HRVS_TEST_PER_CASE=OFF makes each test executable one entry instead,
# run whole with its cases in order.
option(HRVS_TEST_PER_CASE "One ctest entry per test case (OFF: one per test executable)" ON)
# Without HRVS_TEST_PER_CASE, the seconds an executable is taken to run (its ctest COST) when
# hrvs_module_tests gives none: most run for well under half a minute under the sanitizers.
set(HRVS_TEST_SECONDS 30)

# Test code needs no more than -O1, which compiles much faster than the libraries' -O2 (the
# code under test comes optimised from its libraries). With HRVS_OPTIMIZE (CI: -Og) test code
# takes that too: -Og compiled a test batch in 8 % less CPU time than -O1.
if(HRVS_OPTIMIZE)
  set(HRVS_TEST_OPTIMIZE)
else()
  set(HRVS_TEST_OPTIMIZE $<$<CONFIG:RelWithDebInfo,Release>:-O1>)
endif()

# Headers most tests include, compiled once per build into a precompiled header that every
# test executable reuses (hrvs_add_test_pch). One per test executable cost about as much as
# compiling the tests themselves.
set(HRVS_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> <string> <vector> <memory> <chrono>
    <thread> <functional> <map> <filesystem> <fstream> <cstdint> <cstring> <algorithm> <mutex>
    <optional> <set> <sstream> <atomic> <future>)
# The windows' tests add the widgets they all meet. Qt's test headers stay out: their
# macros (QT_TESTCASE_BUILDDIR) differ from one test executable to the next.
set(HRVS_GUI_TEST_PCH ${HRVS_TEST_PCH} <QApplication> <QWidget> <QLabel> <QLineEdit>
    <QPushButton> <QComboBox> <QCheckBox> <QTimer> <QPointer> <QPainter> <QAction> <QImage>)

# hrvs_add_test_pch()
# The owners of the shared precompiled headers: hrvs_test_pch for the tests without Qt,
# hrvs_gui_test_pch (made on first use) for those that link Qt. Each is a small executable
# compiled with the tests' options, so that its header is valid in every test executable
# (a header built for an executable, -fPIE, is refused by a -fPIC compile and the reverse;
# Qt asks for -fPIC). Called once by the top CMakeLists.txt after GoogleTest is found.
function(hrvs_add_test_pch)
  if(NOT HRVS_TESTS)
    return()
  endif()
  add_executable(hrvs_test_pch ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
  target_link_libraries(hrvs_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(hrvs_test_pch PRIVATE ${HRVS_TEST_PCH})
  target_compile_options(hrvs_test_pch PRIVATE ${HRVS_TEST_OPTIMIZE})
endfunction()

# True in <out> when <target> links Qt, directly or through the libraries it links.
function(hrvs_links_qt out)
  set(queue ${ARGN})
  set(seen)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^Qt6?::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      # A static library's private links come as $<LINK_ONLY:...>: they give no compile
      # options, so they do not count.
      list(FILTER links EXCLUDE REGEX "^\\$<")
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# hrvs_test_pch(<target> <libs...>): <target> reuses the shared precompiled header that fits it.
function(hrvs_test_pch target)
  hrvs_links_qt(qt ${ARGN})
  if(qt)
    if(NOT TARGET hrvs_gui_test_pch)
      # Made in the first folder whose tests link Qt, where Qt's targets are known.
      add_executable(hrvs_gui_test_pch ${PROJECT_SOURCE_DIR}/cmake/pch_owner.cpp)
      target_link_libraries(hrvs_gui_test_pch PRIVATE GTest::gtest GTest::gmock Qt6::Widgets)
      target_precompile_headers(hrvs_gui_test_pch PRIVATE ${HRVS_GUI_TEST_PCH})
      target_compile_options(hrvs_gui_test_pch PRIVATE ${HRVS_TEST_OPTIMIZE})
    endif()
    target_precompile_headers(${target} REUSE_FROM hrvs_gui_test_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM hrvs_test_pch)
  endif()
endfunction()

# hrvs_module_tests(<module> [UNITY] [NO_SANITIZE] [SHARDS <n>] [SECONDS <s>] SOURCES <files...>
#                   LIBS <targets...>)
# One GoogleTest executable per module, named hrvs_<module>_tests; each test case is a ctest
# entry of its own, named <module>.<Suite>.<Case>. UNITY compiles it as a unity build
# (hrvs_unity); each test file of such a module then keeps its helpers in a namespace named
# after the file, so that files compiled in one batch do not clash. The cases of one module never run at the
# same time (they share ports, files and process-wide singletons); modules run side by side.
# NO_SANITIZE leaves the executable out of the sanitizer build (HRVS_SANITIZE): only for code
# that neither reads outside input nor shares state between threads, or whose readers of
# outside input have fuzz targets there (README, "Where the tests run"). SECONDS: how long the
# whole executable runs under the sanitizers, for those that take more than about half a
# minute there (see HRVS_TEST_SECONDS). Follow-up steps on the executable go under
# if(TARGET hrvs_<module>_tests).
function(hrvs_module_tests module)
  if(NOT HRVS_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "UNITY;NO_SANITIZE" "SHARDS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(ARG_NO_SANITIZE AND HRVS_SANITIZE)
    return()
  endif()
  set(target hrvs_${module}_tests)
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_UNITY)
    hrvs_unity(${target})
    if(HRVS_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${HRVS_TEST_UNITY_BATCH_SIZE})
    endif()
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  hrvs_test_pch(${target} ${ARG_LIBS})
  target_compile_options(${target} PRIVATE ${HRVS_TEST_OPTIMIZE})
  set(properties
      ENVIRONMENT "HRVS_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen"
      RESOURCE_LOCK ${target}
      LABELS ${module})
  # ctest starts the entries of the highest COST first (a cold run has no times of its own
  # yet): the longest executables first, so that none of them is left running alone at the
  # end, and the fuzz targets' fixed few seconds (no COST) fill the last minutes.
  set(seconds ${HRVS_TEST_SECONDS})
  if(ARG_SECONDS)
    set(seconds ${ARG_SECONDS})
  endif()
  if(HRVS_TEST_PER_CASE)
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      TEST_PREFIX "${module}."
      EXTRA_ARGS --gtest_color=no
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${properties} TIMEOUT 300)
  elseif(ARG_SHARDS GREATER 1)
    # The longest executables run in parts (GoogleTest's shards, one after the other under the
    # executable's lock), so that none comes near the timeout on a slow machine. Each shard
    # costs what is left of the executable from it on: the chain starts first and each next
    # shard stays ahead of the shorter entries.
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${module}_${shard} COMMAND ${target} --gtest_color=no
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      math(EXPR cost "${seconds} * (${ARG_SHARDS} - ${shard}) / ${ARG_SHARDS}")
      set_tests_properties(${module}_${shard} PROPERTIES ${properties} TIMEOUT 1200 COST ${cost})
      set_property(TEST ${module}_${shard} APPEND PROPERTY ENVIRONMENT
                   "GTEST_TOTAL_SHARDS=${ARG_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    add_test(NAME ${module} COMMAND ${target} --gtest_color=no
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${module} PROPERTIES ${properties} TIMEOUT 1200 COST ${seconds})
  endif()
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
    set_property(GLOBAL APPEND PROPERTY HRVS_FUZZ_EXECUTABLES ${name})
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
    if(NOT TARGET hrvs_fuzz_replay_main)
      # Compiled once, linked into every fuzz target of the build.
      add_library(hrvs_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    endif()
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:hrvs_fuzz_replay_main>)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name} ${ARG_CORPUS})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

# hrvs_module_fuzz_targets(<module> LIBS <targets...>)
# One fuzz entry per tests/fuzz/<name>_fuzz.cpp of the calling folder, with its seed corpus in
# tests/data/<name>_fuzz/, run by ctest as hrvs_<module>_<name>_fuzz. The entries of a folder
# share one executable, hrvs_<module>_fuzz, and HRVS_FUZZ_TARGET=<name>_fuzz picks the entry
# (it may be left out where the folder has one): each executable links the instrumented
# libraries whole, and one per entry made most of the sanitizer build's disk and link time.
# With HRVS_UNITY the entries and the dispatcher compile as one unit (their file-local names
# must not clash). By hand: HRVS_FUZZ_TARGET=<name>_fuzz hrvs_<module>_fuzz [libFuzzer
# options] <corpus>.
function(hrvs_module_fuzz_targets module)
  if(NOT HRVS_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
  if(NOT fuzz_sources)
    return()
  endif()
  set(exe hrvs_${module}_fuzz)
  set(names)
  set(declarations)
  set(table)
  set(batch)
  foreach(fuzz_source ${fuzz_sources})
    get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
    list(APPEND names ${fuzz_name})
    # Each source keeps its own entry name under a name of its own in the shared executable.
    if(HRVS_UNITY)
      string(APPEND batch "#define LLVMFuzzerTestOneInput hrvs_fuzz_entry_${fuzz_name}\n"
                          "#include \"${fuzz_source}\"\n#undef LLVMFuzzerTestOneInput\n")
    else()
      set_source_files_properties(${fuzz_source} PROPERTIES
        COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=hrvs_fuzz_entry_${fuzz_name}")
    endif()
    string(APPEND declarations "extern \"C\" int hrvs_fuzz_entry_${fuzz_name}(const uint8_t*, size_t);\n")
    string(APPEND table "    {\"${fuzz_name}\", hrvs_fuzz_entry_${fuzz_name}},\n")
  endforeach()
  list(JOIN names " " name_list)
  set(dispatcher ${CMAKE_CURRENT_BINARY_DIR}/${exe}_entries.cpp)
  file(CONFIGURE OUTPUT ${dispatcher} @ONLY CONTENT [=[
// Generated by the build: the fuzz entries of one folder in one executable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

@declarations@
namespace hrvs_fuzz_dispatch {
using Entry = int (*)(const uint8_t*, size_t);
struct NamedEntry {
  const char* name;
  Entry entry;
};
const NamedEntry kEntries[] = {
@table@};

Entry Chosen() {
  static const Entry chosen = [] {
    const char* name = std::getenv("HRVS_FUZZ_TARGET");
    for (const NamedEntry& e : kEntries) {
      if (name != nullptr && std::strcmp(name, e.name) == 0) return e.entry;
    }
    if (name == nullptr && std::size(kEntries) == 1) return kEntries[0].entry;
    std::fprintf(stderr, "HRVS_FUZZ_TARGET must name one of: @name_list@\n");
    std::abort();
  }();
  return chosen;
}
}  // namespace hrvs_fuzz_dispatch

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return hrvs_fuzz_dispatch::Chosen()(data, size);
}
]=])
  if(HRVS_UNITY)
    # The entries of a folder and their dispatcher compile as one unit: the entries share the
    # headers of the code they fuzz, which each compile of its own parsed again (CMake's
    # batches leave out files with definitions of their own). As in a unity batch, the
    # entries' file-local names must not clash.
    set(batch_file ${CMAKE_CURRENT_BINARY_DIR}/${exe}_batch.cpp)
    file(CONFIGURE OUTPUT ${batch_file} @ONLY CONTENT
         "// Generated by the build: the fuzz entries of one folder in one compile.\n@batch@#include \"@dispatcher@\"\n")
    set(fuzz_sources ${batch_file})
    set(dispatcher)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${exe} ${fuzz_sources} ${dispatcher})
    set_property(GLOBAL APPEND PROPERTY HRVS_FUZZ_EXECUTABLES ${exe})
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    if(NOT TARGET hrvs_fuzz_replay_main)
      add_library(hrvs_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay_main.cpp)
    endif()
    add_executable(${exe} ${fuzz_sources} ${dispatcher} $<TARGET_OBJECTS:hrvs_fuzz_replay_main>)
  endif()
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  if(HRVS_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # As in hrvs_unity: the included files' classes may hold their own file-local types.
    target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
  endif()
  foreach(fuzz_name ${names})
    set(test hrvs_${module}_${fuzz_name})
    set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/tests/data/${fuzz_name})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      set(work ${CMAKE_CURRENT_BINARY_DIR}/${test}_corpus)
      file(MAKE_DIRECTORY ${work})
      add_test(NAME ${test}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1 HRVS_FUZZ_TARGET=${fuzz_name}
                $<TARGET_FILE:${exe}> -max_total_time=5 -rss_limit_mb=2048
                -timeout=10 -print_final_stats=1 ${work} ${corpus})
    else()
      add_test(NAME ${test}
        COMMAND ${CMAKE_COMMAND} -E env HRVS_FUZZ_TARGET=${fuzz_name} $<TARGET_FILE:${exe}> ${corpus})
    endif()
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 LABELS fuzz)
  endforeach()
endfunction()

# hrvs_fuzz_coverage_only()
# The sanitizer build compiles with libFuzzer's coverage instrumentation (CMakeLists.txt), so
# that the fuzz targets are guided by the library code they call. Only the fuzz targets and
# what they link need it: every other target (the test executables and their precompiled
# header, the simulated peers, the programs and the libraries no fuzz target links) compiles
# without it, which took a fifth off a test batch's CPU time there and a third off its object.
# The libraries under test that the fuzz targets link keep it, so the tests still run the very
# code that is fuzzed. Called once by the top CMakeLists.txt after every folder is added.
function(hrvs_fuzz_coverage_only)
  if(NOT HRVS_SANITIZE OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  # What the fuzz targets link, through the libraries they link.
  get_property(queue GLOBAL PROPERTY HRVS_FUZZ_EXECUTABLES)
  set(linked)
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item ${CMAKE_MATCH_1})
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    if(item IN_LIST linked)
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND linked ${item})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND queue ${links})
      endif()
    endforeach()
  endwhile()
  # Every target of the build, folder by folder.
  set(folders ${PROJECT_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      if(target IN_LIST linked)
        continue()
      endif()
      get_target_property(options ${target} COMPILE_OPTIONS)
      if(options AND "-fsanitize=fuzzer-no-link" IN_LIST options)
        list(REMOVE_ITEM options -fsanitize=fuzzer-no-link)
        set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
      endif()
    endforeach()
  endwhile()
endfunction()
