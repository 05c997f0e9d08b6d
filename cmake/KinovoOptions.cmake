# Warnings and sanitizers for the project's own targets.

add_library(kinovo_warnings INTERFACE)
target_compile_options(kinovo_warnings INTERFACE -Wall -Wextra -Wpedantic)
# g++ 12 reports -Wrestrict inside libstdc++'s own string concatenation at -O2 (GCC bug
# 105329); it is not about our code and would bury real warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kinovo_warnings INTERFACE -Wno-restrict)
endif()

if(KINOVO_SANITIZE)
  string(REPLACE ";" "," _kinovo_san "${KINOVO_SANITIZE}")
  add_compile_options(-fsanitize=${_kinovo_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_kinovo_san})
endif()

if(KINOVO_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KINOVO_FUZZ needs clang: configure with the 'fuzz' preset")
endif()

# kinovo_add_test(<name> SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(kinovo_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main kinovo_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KINOVO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                             KINOVO_FIXTURE_LIBS="${PROJECT_BINARY_DIR}/fixtures"
                                             # compiled equations of the tests, shared by their cases
                                             KINOVO_TEST_NATIVE_CACHE="${PROJECT_BINARY_DIR}/tests/native-cache")
  add_dependencies(${name} kinovo_fixtures)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# kinovo_add_bench(<name> SOURCES ... LIBS ...): one Google Benchmark program.
function(kinovo_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark kinovo_warnings)
endfunction()

# kinovo_use_qt_benchmark_main(<name>): the benchmark's main makes the QApplication its
# benchmarks need (bench/common/QtBenchmarkMain.cpp).
function(kinovo_use_qt_benchmark_main name)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/common/QtBenchmarkMain.cpp)
  target_link_libraries(${name} PRIVATE Qt6::Widgets)
endfunction()

# kinovo_add_fuzzer(<name> SOURCES ... LIBS ...): one libFuzzer target with ASan and UBSan.
function(kinovo_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} kinovo_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# kinovo_add_library(<subsystem> LIBS ...): the library kinovo_<subsystem> built from every
# .cpp under src/<subsystem>/; headers are included as "<subsystem>/File.h".
# A file named main.cpp is a program's entry point and stays out of the library.
function(kinovo_add_library sub)
  cmake_parse_arguments(L "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${sub}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(kinovo_${sub} STATIC ${sources})
  target_include_directories(kinovo_${sub} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(kinovo_${sub} PUBLIC ${L_LIBS} PRIVATE kinovo_warnings)
  set_target_properties(kinovo_${sub} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(KINOVO_FUZZ)
    # The fuzzers steer by the coverage of the library code they drive, not only their own.
    target_compile_options(kinovo_${sub} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# kinovo_add_subsystem_tests(<subsystem> LIBS ...): one test program test_<subsystem> from
# every .cpp directly in tests/<subsystem>/.
function(kinovo_add_subsystem_tests sub)
  cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${sub}/*.cpp)
  if(sources AND TARGET kinovo_${sub})
    kinovo_add_test(test_${sub} SOURCES ${sources} LIBS kinovo_${sub} ${S_LIBS})
  endif()
endfunction()

# kinovo_add_subsystem_programs(<area> <kind> <subsystem> LIBS ...): one program per
# <area>/<subsystem>/<area>_*.cpp, made by kinovo_add_<kind> and linked with the subsystem.
function(kinovo_add_subsystem_programs area kind sub)
  cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${area}/${sub}/${area}_*.cpp)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    cmake_language(CALL kinovo_add_${kind} ${name} SOURCES ${src} LIBS kinovo_${sub} ${S_LIBS})
  endforeach()
endfunction()

# kinovo_add_subsystem_benches(<subsystem> LIBS ...): one program per bench/<subsystem>/bench_*.cpp.
function(kinovo_add_subsystem_benches sub)
  kinovo_add_subsystem_programs(bench bench ${sub} ${ARGN})
endfunction()

# kinovo_add_subsystem_fuzzers(<subsystem> LIBS ...): one target per fuzz/<subsystem>/fuzz_*.cpp.
function(kinovo_add_subsystem_fuzzers sub)
  kinovo_add_subsystem_programs(fuzz fuzzer ${sub} ${ARGN})
endfunction()

# kinovo_add_fixture_models(<dir>): every .c file in <dir> becomes a model library
# <build>/fixtures/<name>.so that tests load by path (KINOVO_FIXTURE_LIBS).
function(kinovo_add_fixture_models dir)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.c)
  foreach(src IN LISTS sources)
    get_filename_component(name ${src} NAME_WE)
    add_library(fixture_${name} MODULE ${src})
    target_include_directories(fixture_${name} PRIVATE ${PROJECT_SOURCE_DIR}/include)
    set_target_properties(fixture_${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
                          LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fixtures)
    add_dependencies(kinovo_fixtures fixture_${name})
  endforeach()
endfunction()

# kinovo_add_gui_test(<name> SOURCES ... LIBS ...): a GoogleTest program for windows and GL
# contexts. Its main makes the QApplication, so it needs a display: the tests are listed
# when CTest runs (under xvfb-run from scripts/run-tests), not at build time.
function(kinovo_add_gui_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/common/QtTestMain.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock kinovo_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE KINOVO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
                                             KINOVO_FIXTURE_LIBS="${PROJECT_BINARY_DIR}/fixtures"
                                             KINOVO_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
  add_dependencies(${name} kinovo_fixtures)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# kinovo_add_subsystem_gui_tests(<subsystem> LIBS ...): test_<subsystem> from every .cpp
# directly in tests/<subsystem>/, as a GUI test program.
function(kinovo_add_subsystem_gui_tests sub)
  cmake_parse_arguments(S "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${sub}/*.cpp)
  if(sources AND TARGET kinovo_${sub})
    kinovo_add_gui_test(test_${sub} SOURCES ${sources} LIBS kinovo_${sub} ${S_LIBS})
  endif()
endfunction()

# kinovo_add_fmu(<target> ARCHIVE file.fmu STAGE folder XML modelDescription.xml
#                [SOURCE model.c] [INCLUDES dirs...] [ENTRIES paths...] [DEPENDS ...]):
# the functional mock-up unit <ARCHIVE>, a zip of the STAGE folder as exporters lay it
# out: modelDescription.xml (copied from XML), and unless only ENTRIES are named the
# binary of SOURCE as binaries/linux64/<modelIdentifier = SOURCE's name>.so. <target>
# builds the archive; <target>_binary is the shared object when there is a SOURCE.
function(kinovo_add_fmu target)
  cmake_parse_arguments(F "" "ARCHIVE;STAGE;XML;SOURCE" "INCLUDES;ENTRIES;DEPENDS" ${ARGN})
  file(MAKE_DIRECTORY ${F_STAGE})
  set(depends ${F_XML} ${F_DEPENDS})
  set(entries ${F_ENTRIES})
  if(F_SOURCE)
    get_filename_component(identifier ${F_SOURCE} NAME_WE)
    add_library(${target}_binary MODULE ${F_SOURCE})
    target_include_directories(${target}_binary PRIVATE ${PROJECT_SOURCE_DIR}/include ${F_INCLUDES})
    target_link_libraries(${target}_binary PRIVATE m)
    set_target_properties(${target}_binary PROPERTIES PREFIX "" OUTPUT_NAME ${identifier}
                          LIBRARY_OUTPUT_DIRECTORY ${F_STAGE}/binaries/linux64)
    list(APPEND depends ${target}_binary)
    if(NOT entries)
      set(entries binaries)
    endif()
  endif()
  add_custom_command(OUTPUT ${F_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E copy ${F_XML} ${F_STAGE}/modelDescription.xml
    COMMAND ${CMAKE_COMMAND} -E rm -f ${F_ARCHIVE}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${F_ARCHIVE} --format=zip modelDescription.xml ${entries}
    WORKING_DIRECTORY ${F_STAGE}
    DEPENDS ${depends}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${F_ARCHIVE})
endfunction()
