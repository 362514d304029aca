# bh_subsystem(NAME [DEPS other...] [WINLIBS system libraries...] [SPEED files...])
#   Portable files of src/NAME (every *.cpp not ending in _win.cpp) form the library bh_NAME, and
#   its *_win.cpp files the Windows library bh_NAME_win (cross build only). Both depend on exactly
#   the subsystems named in DEPS, which must be below NAME in the order written in the README.
#   SPEED names files of the folder that run per frame or per poll: the cross build, which is
#   otherwise built for size, builds them at -O2.
#   tests/unit/NAME/*.cpp form the native test program unit_NAME;
#   tests/win/NAME/*.cpp form the Wine test program win_NAME.exe.
#
# The direction is enforced by the compiler: each subsystem's headers are reachable only through
# an include folder of its own (build/include/NAME, holding a link NAME -> src/NAME), which a
# library sees only when it depends on that subsystem. A header of a subsystem above is therefore
# "file not found". Relative includes that climb out of a folder ("../") are refused when
# configuring, since they would go around that rule.
set_property(GLOBAL PROPERTY BH_SUBSYSTEMS "")

# Most of a library file's compile time is parsing the standard headers (and, in the cross build,
# <windows.h>), the same for every file. Each tree parses them once: one precompiled header for
# the portable libraries and one for the Windows libraries, which adds the Windows gateway
# (base/win.h). Either only puts those headers first in each file, which every file may take:
# each of them is included as the file would include it, and the code built is the same.
set(BH_LIB_PCH <algorithm> <array> <atomic> <chrono> <cstdint> <expected> <functional> <memory>
  <mutex> <optional> <string> <string_view> <thread> <utility> <vector>)
set_property(GLOBAL PROPERTY BH_PCH_OWNER_portable "")
set_property(GLOBAL PROPERTY BH_PCH_OWNER_win "")

# bh_library_pch(TARGET KIND): TARGET uses the tree's precompiled header of KIND (portable or
# win); the first library of a kind makes it.
function(bh_library_pch target kind)
  get_property(owner GLOBAL PROPERTY BH_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    return()
  endif()
  set(headers ${BH_LIB_PCH})
  if(kind STREQUAL "win")
    list(APPEND headers ${CMAKE_SOURCE_DIR}/src/base/win.h)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
  set_property(GLOBAL PROPERTY BH_PCH_OWNER_${kind} ${target})
endfunction()

function(bh_include_root name out)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  if(NOT EXISTS ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${name} ${root}/${name} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(bh_subsystem name)
  cmake_parse_arguments(A "" "" "DEPS;WINLIBS;SPEED" ${ARGN})
  set(dir ${CMAKE_SOURCE_DIR}/src/${name})
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  foreach(f IN LISTS all)
    file(STRINGS ${f} climbing REGEX "^#include \"\\.\\./")
    if(climbing)
      message(FATAL_ERROR "${f}: include other subsystems by their folder name, not through \"../\"")
    endif()
  endforeach()
  list(FILTER all INCLUDE REGEX "\\.cpp$")
  set(portable "")
  set(win "")
  foreach(f IN LISTS all)
    if(f MATCHES "_win\\.cpp$")
      list(APPEND win ${f})
    else()
      list(APPEND portable ${f})
    endif()
  endforeach()
  bh_include_root(${name} root)

  set(deps "")
  set(windeps "")
  foreach(d IN LISTS A_DEPS)
    list(APPEND deps bh_${d})
    list(APPEND windeps bh_${d}_win)
  endforeach()
  if(portable)
    add_library(bh_${name} STATIC ${portable})
    target_include_directories(bh_${name} PUBLIC ${root})
    target_link_libraries(bh_${name} PUBLIC ${deps})
    bh_library_pch(bh_${name} portable)
    if(BH_FUZZ)
      # The fuzz targets are steered by coverage of the code they drive, not only of their own
      # file. The unit tests of the same tree link these libraries too; the sanitizer runtime
      # answers the coverage hooks there.
      target_compile_options(bh_${name} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
  else()
    add_library(bh_${name} INTERFACE)
    target_include_directories(bh_${name} INTERFACE ${root})
    target_link_libraries(bh_${name} INTERFACE ${deps})
  endif()
  set_property(GLOBAL APPEND PROPERTY BH_SUBSYSTEMS ${name})

  if(WIN32)
    foreach(f IN LISTS A_SPEED)
      if(NOT EXISTS ${dir}/${f})
        message(FATAL_ERROR "src/${name}: SPEED names ${f}, which is not there")
      endif()
      # A header precompiled for size does not fit a file built for speed: such files parse theirs.
      set_source_files_properties(${dir}/${f} PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON)
    endforeach()
    list(FILTER win EXCLUDE REGEX "/main_win\\.cpp$")
    if(win)
      add_library(bh_${name}_win STATIC ${win})
      target_link_libraries(bh_${name}_win PUBLIC bh_${name} ${windeps} ${A_WINLIBS})
      bh_library_pch(bh_${name}_win win)
    else()
      add_library(bh_${name}_win INTERFACE)
      target_link_libraries(bh_${name}_win INTERFACE bh_${name} ${windeps} ${A_WINLIBS})
    endif()
  endif()
endfunction()
