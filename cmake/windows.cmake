# Cross build: the program and the programs the Wine tests run (the subsystems' Windows libraries
# come from cmake/subsystem.cmake).
get_property(subs GLOBAL PROPERTY BH_SUBSYSTEMS)
# The program itself: one static GUI executable with its resources.
# The resource script and the manifest are written with the version of the top CMakeLists.txt.
set(BH_RES_DIR ${CMAKE_SOURCE_DIR}/src/res)
set(BH_GEN_DIR ${CMAKE_BINARY_DIR}/gen)
configure_file(${BH_RES_DIR}/brenthollow.manifest.in ${BH_GEN_DIR}/brenthollow.manifest @ONLY)
configure_file(${BH_RES_DIR}/brenthollow.rc.in ${BH_GEN_DIR}/brenthollow.rc @ONLY)
add_executable(Brenthollow WIN32 ${CMAKE_SOURCE_DIR}/src/startup/main_win.cpp ${BH_GEN_DIR}/brenthollow.rc)
target_link_libraries(Brenthollow PRIVATE bh_startup_win)
# The link map feeds scripts/size-breakdown (where the bytes of the program go).
target_link_options(Brenthollow PRIVATE -municode -s -Wl,-Map=${CMAKE_BINARY_DIR}/Brenthollow.map)
set_source_files_properties(${BH_GEN_DIR}/brenthollow.rc PROPERTIES
  OBJECT_DEPENDS "${BH_RES_DIR}/brenthollow.ico;${BH_GEN_DIR}/brenthollow.manifest")

# Wine tests: tests/win/NAME/*.cpp form win_NAME.exe; tests/win/tools/*.cpp are helper programs
# (probes and stand-ins) that the tests start or place in the prefix.
# GoogleTest, the standard headers and the Windows gateway are parsed once for all of them (one
# precompiled header).
set(BH_WIN_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(pch_owner "")
foreach(name IN LISTS subs)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/${name}/*.cpp)
  if(tests)
    add_executable(win_${name} ${tests})
    target_link_libraries(win_${name} PRIVATE bh_${name}_win gtest_main)
    # The test programs are built for every run and run for seconds: one compilation each (a
    # unity build, so the files' shared templates are instantiated once), and the test code itself
    # optimised lightly (not -O0: MinGW's libstdc++ then clashes with an out-of-line
    # type_info::operator==). The product code they test comes from the libraries, built as they ship.
    set_target_properties(win_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BH_WIN_TEST_DIR}
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
    target_compile_options(win_${name} PRIVATE -O1)
    add_dependencies(win_${name} Brenthollow)
    if(NOT pch_owner)
      target_precompile_headers(win_${name} PRIVATE <gtest/gtest.h> <map> <set> ${BH_LIB_PCH}
        ${CMAKE_SOURCE_DIR}/src/base/win.h)
      set(pch_owner win_${name})
    else()
      target_precompile_headers(win_${name} REUSE_FROM ${pch_owner})
    endif()
  endif()
endforeach()

# The probes and stand-ins are built as the libraries are (for size), so that they share the
# Windows libraries' precompiled header (cmake/subsystem.cmake).
# The benchmarks among the tools measure and test nothing: they are built only when asked for
# (`cmake --build build/win --target win_benches`), not by every test run.
# The two stand-in DLLs (tests/win/tools/extra.cmake) set macros before the Windows headers, so
# they parse their own, lightly optimised.
set(BH_TOOL_OPT -O1)
set(BH_WIN_BENCHES host_bench host_floor keys_timing overlay_bench)
add_custom_target(win_benches)
file(GLOB tools CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/tools/*.cpp)
foreach(f IN LISTS tools)
  get_filename_component(n ${f} NAME_WE)
  if(n IN_LIST BH_WIN_BENCHES)
    add_executable(${n} EXCLUDE_FROM_ALL ${f})
    add_dependencies(win_benches ${n})
  else()
    add_executable(${n} ${f})
  endif()
  target_link_libraries(${n} PRIVATE bh_startup_win)
  target_link_options(${n} PRIVATE -municode)
  bh_library_pch(${n} win)
  set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BH_WIN_TEST_DIR}/tools)
endforeach()

# Tool-specific extras (shared libraries such as the runtime stand-in) live in tests/win/tools/extra.cmake.
if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win/tools/extra.cmake)
  include(${CMAKE_SOURCE_DIR}/tests/win/tools/extra.cmake)
endif()
