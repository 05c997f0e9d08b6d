# Warnings and sanitizers for the project's own targets.

add_library(kinovo_warnings INTERFACE)
target_compile_options(kinovo_warnings INTERFACE -Wall -Wextra -Wpedantic)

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
  target_compile_definitions(${name} PRIVATE KINOVO_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# kinovo_add_bench(<name> SOURCES ... LIBS ...): one Google Benchmark program.
function(kinovo_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark kinovo_warnings)
endfunction()

# kinovo_add_fuzzer(<name> SOURCES ... LIBS ...): one libFuzzer target with ASan and UBSan.
function(kinovo_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS} kinovo_warnings)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
