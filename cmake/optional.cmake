# The build's optional parts. Each GLINTORB_<PART> is AUTO (the default: the part is built
# where its packages are found), ON (asked for: the configuration fails when one is missing)
# or OFF. After the packages are looked for, GLINTORB_<PART> is ON or OFF as a plain variable,
# and the cache entry's help says what AUTO became, so `cmake -LH` and CMakeCache.txt show it.
#
#   glintorb_optional(GIF "GIF recording and glintorb-turntable (giflib)")
#   if(GLINTORB_GIF_WANTED) find_package(GIF 5 QUIET) endif()
#   glintorb_optional_result(GIF "${GIF_FOUND}" "giflib is not installed (libgif-dev)")

# Declares GLINTORB_<part> (AUTO unless given) and sets GLINTORB_<part>_WANTED: whether to look
# for its packages at all (ON or AUTO).
macro(glintorb_optional part what)
  set(GLINTORB_${part} AUTO CACHE STRING "Build ${what}: ON, OFF or AUTO (where its packages are found)")
  set_property(CACHE GLINTORB_${part} PROPERTY STRINGS AUTO ON OFF)
  string(TOUPPER "$CACHE{GLINTORB_${part}}" glintorb_asked)
  if(glintorb_asked MATCHES "^(OFF|NO|FALSE|N|0|IGNORE)$")
    set(GLINTORB_${part}_WANTED OFF)
  else()
    set(GLINTORB_${part}_WANTED ON)
  endif()
  set(GLINTORB_${part}_WHAT "${what}")
endmacro()

# Decides the part from `found` (true when everything it needs is there): OFF when asked OFF,
# an error when asked ON and something is missing (`missing` says what), else whether it was
# found; the outcome is GLINTORB_<part> in the caller's scope.
function(glintorb_optional_result part found missing)
  string(TOUPPER "$CACHE{GLINTORB_${part}}" asked)
  set(what "${GLINTORB_${part}_WHAT}")
  if(NOT GLINTORB_${part}_WANTED)
    set(result OFF)
  elseif(asked STREQUAL "AUTO")
    if(found)
      set(result ON)
      set(became "AUTO became ON")
    else()
      set(result OFF)
      set(became "AUTO became OFF: ${missing}")
      message(STATUS "GLINTORB_${part} is OFF: ${missing}")
    endif()
    set(GLINTORB_${part} AUTO CACHE STRING "Build ${what}: ON, OFF or AUTO; ${became}" FORCE)
  elseif(found)
    set(result ON)
  else()
    message(FATAL_ERROR "GLINTORB_${part}=ON asks for ${what}, but ${missing}. "
                        "Install it, or configure with -DGLINTORB_${part}=AUTO or OFF.")
  endif()
  set(GLINTORB_${part} ${result} PARENT_SCOPE)
endfunction()
