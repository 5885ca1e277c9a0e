# Checks the include directions between the source tiers (docs/ARCHITECTURE.md).
#
#   cmake -DSRC=<src folder> -DTIERS=<build>/src/source_tiers.cmake -P check_includes.cmake
#
# TIERS is written by src/CMakeLists.txt at configure time and holds the four
# source lists (QV_PLATFORM_SOURCES, QV_CORE_SOURCES, QV_WIDGETS_SOURCES,
# QV_STARTUP_SOURCES).
#
# Rules, for every "..." include of a file under src/:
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

file(GLOB_RECURSE files RELATIVE ${SRC} ${SRC}/*.h ${SRC}/*.cpp)
list(SORT files)
set(broken 0)
foreach(f IN LISTS files)
  tier_of(${f} ftier)
  file(STRINGS ${SRC}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" inc "${line}")
    if(NOT EXISTS ${SRC}/${inc})
      continue() # generated (moc) or a header beside the file
    endif()
    set(why "")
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
      message("src/${f}: #include \"${inc}\": ${why}")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

if(broken GREATER 0)
  message(FATAL_ERROR "${broken} include(s) break the tier directions (see docs/ARCHITECTURE.md)")
endif()
list(LENGTH files n)
message("include directions: ${n} files checked, none broken")
