# Checks the include directions between the source tiers (docs/ARCHITECTURE.md).
#
#   cmake -DSRC=<src folder> -DTIERS=<build>/src/source_tiers.cmake -P check_includes.cmake
#
# TIERS is written by src/CMakeLists.txt at configure time and holds the four
# source lists (QV_PLATFORM_SOURCES, QV_CORE_SOURCES, QV_WIDGETS_SOURCES,
# QV_STARTUP_SOURCES).
#
# Every include is read, in either form, and its path resolved ("." and ".."
# anywhere in it): a "..." include must name a header under src/ (a path from
# src/, or one starting "./" or "../" relative to the including file, that
# stays inside src/), and an <...> include that names a header under src/ is
# the program's own too. The rules below see the resolved path, so
# "platform/../app/app_state.h" is an include of app/. Rules, for every include of the program's own:
#   1. a file under platform/ includes only platform/ headers;
#   2. a file under app/ (the base every subsystem builds on) includes only
#      platform/ and app/ headers;
#   3. a file outside a ui/ folder never includes a header of a subsystem's
#      ui/ folder (app/ui/, mainwin/ui/, ...), except the composition root
#      (startup/ and main.cpp), which wires the windows together;
#   4. no file includes a header of a higher tier (platform < core < widgets
#      < startup and main.cpp). A header's tier is the tier of the source
#      file of the same name when one is listed, else: platform/ -> platform,
#      startup/ -> startup, .../ui/ -> widgets, anything else -> core.
# Prints every broken include and fails when there is one.

if(NOT SRC OR NOT TIERS)
  message(FATAL_ERROR "usage: cmake -DSRC=<src> -DTIERS=<source_tiers.cmake> -P check_includes.cmake")
endif()
include(${TIERS})

set(_rank_platform 0)
set(_rank_core 1)
set(_rank_widgets 2)
set(_rank_startup 3)
set(_rank_main 3)

# Tier of a listed source file, by its path without extension.
foreach(tier platform core widgets startup)
  string(TOUPPER ${tier} upper)
  foreach(f IN LISTS QV_${upper}_SOURCES)
    string(REGEX REPLACE "\\.(cpp|h)$" "" stem "${f}")
    set(_tier_of_${stem} ${tier})
  endforeach()
endforeach()

function(tier_of path out)
  string(REGEX REPLACE "\\.(cpp|h)$" "" stem "${path}")
  if(DEFINED _tier_of_${stem})
    set(${out} ${_tier_of_${stem}} PARENT_SCOPE)
  elseif(path STREQUAL "main.cpp")
    set(${out} main PARENT_SCOPE)
  elseif(path MATCHES "^platform/")
    set(${out} platform PARENT_SCOPE)
  elseif(path MATCHES "^startup/")
    set(${out} startup PARENT_SCOPE)
  elseif(path MATCHES "(^|/)ui/")
    set(${out} widgets PARENT_SCOPE)
  else()
    set(${out} core PARENT_SCOPE)
  endif()
endfunction()

# The header an include names, as a normal path from src/ (no "." or ".."
# left in it): one that starts with "./" or "../" is read from the including
# file's folder (fdir), any other from src/. "" when the path leaves src/.
function(resolve_include written out)
  if(written MATCHES "^\\.\\.?/")
    set(full "${fdir}/${written}")
  else()
    set(full "${SRC}/${written}")
  endif()
  cmake_path(NORMAL_PATH full)
  cmake_path(IS_PREFIX SRC "${full}" NORMALIZE inside)
  if(NOT inside)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  file(RELATIVE_PATH rel "${SRC}" "${full}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT files)
set(broken 0)
foreach(f IN LISTS files)
  tier_of(${f} ftier)
  file(STRINGS ${SRC}/${f} lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(fdir "${SRC}/${f}" DIRECTORY)
  foreach(line IN LISTS lines)
    set(why "")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(written "\"${CMAKE_MATCH_1}\"")
      resolve_include("${CMAKE_MATCH_1}" inc)
      if(inc STREQUAL "" OR NOT EXISTS ${SRC}/${inc} OR IS_DIRECTORY ${SRC}/${inc})
        message("src/${f}: #include ${written}: names no header under src/")
        math(EXPR broken "${broken} + 1")
        continue()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(written "<${CMAKE_MATCH_1}>")
      resolve_include("${CMAKE_MATCH_1}" inc)
      if(inc STREQUAL "" OR NOT EXISTS ${SRC}/${inc} OR IS_DIRECTORY ${SRC}/${inc})
        continue() # a system or library header
      endif()
    else()
      message("src/${f}: ${line}: an include of neither form")
      math(EXPR broken "${broken} + 1")
      continue()
    endif()
    tier_of(${inc} itier)
    if(f MATCHES "^platform/" AND NOT inc MATCHES "^platform/")
      set(why "platform includes nothing above it")
    elseif(f MATCHES "^app/" AND NOT inc MATCHES "^(platform|app)/")
      set(why "app includes only platform and app")
    elseif(NOT f MATCHES "(^|/)ui/" AND NOT f STREQUAL "main.cpp" AND NOT f MATCHES "^startup/"
           AND inc MATCHES "^[a-z_]+/ui/" AND NOT inc MATCHES "^platform/")
      set(why "logic never includes a ui/ folder")
    elseif(${_rank_${itier}} GREATER ${_rank_${ftier}})
      set(why "${ftier} tier includes ${itier} tier")
    endif()
    if(why)
      message("src/${f}: #include ${written}: ${why}")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} include(s) name no header or break the tier directions (see docs/ARCHITECTURE.md)")
endif()
list(LENGTH files n)
message("include directions: ${n} files checked, none broken")
