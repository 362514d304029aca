# Native build: portable libraries, their tests, benchmarks and fuzz targets.
option(BH_BENCH "Build the benchmarks (Google Benchmark)" OFF)
get_property(subs GLOBAL PROPERTY BH_SUBSYSTEMS)
set(all_libs "")
foreach(name IN LISTS subs)
  list(APPEND all_libs bh_${name})
endforeach()

# Every test file parses GoogleTest and the same standard headers; parsing them once per build
# (one precompiled header, shared by all test programs) is most of a test file's compile time.
set(BH_TEST_PCH <gtest/gtest.h> <algorithm> <chrono> <expected> <functional> <map> <memory> <mutex> <optional>
  <set> <string> <string_view> <thread> <vector>)
set(unit_targets "")
set(pch_owner "")
foreach(name IN LISTS subs)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/${name}/*.cpp)
  if(tests)
    add_executable(unit_${name} ${tests})
    target_link_libraries(unit_${name} PRIVATE bh_${name} bh_web GTest::gtest_main GTest::gmock)
    target_compile_definitions(unit_${name} PRIVATE BH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # One compilation per test program (a unity build): its files share the same templates and
    # headers, which each file otherwise instantiates again. The test code itself is not
    # optimised; the libraries under test are built as the tree's flags say.
    set_target_properties(unit_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_compile_options(unit_${name} PRIVATE -O0)
    if(NOT pch_owner)
      target_precompile_headers(unit_${name} PRIVATE ${BH_TEST_PCH})
      set(pch_owner unit_${name})
    else()
      target_precompile_headers(unit_${name} REUSE_FROM ${pch_owner})
    endif()
    list(APPEND unit_targets unit_${name})
  endif()
endforeach()
# The test layers build only what they run: `cmake --build DIR --target unit_tests` (or fuzz_targets).
add_custom_target(unit_tests DEPENDS ${unit_targets})

if(BH_BENCH)
  find_package(benchmark REQUIRED)
  file(GLOB benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
  foreach(f IN LISTS benches)
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n} ${f})
    target_link_libraries(${n} PRIVATE ${all_libs} bh_web benchmark::benchmark_main)
    set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endif()

if(BH_FUZZ)
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  add_custom_target(fuzz_targets)
  foreach(f IN LISTS fuzzers)
    get_filename_component(n ${f} NAME_WE)
    add_executable(${n} ${f})
    target_compile_options(${n} PRIVATE -fsanitize=fuzzer)
    target_link_options(${n} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${n} PRIVATE ${all_libs} bh_web)
    set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzz_targets ${n})
  endforeach()
endif()
