# Writes OUTPUT, the page's looks.js: the bundled looks as PROGRAM (glintorb-mkenv --list-looks)
# lists them, in its order, each with its description. Without PROGRAM the list is empty (a page
# built with no looks). Run by web.cmake, and by the page's own build where it has no looks.
set(looks "")
if(PROGRAM)
  execute_process(COMMAND ${PROGRAM} --list-looks OUTPUT_VARIABLE list RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR list STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --list-looks failed (${status})")
  endif()
  string(REGEX REPLACE "\n$" "" list "${list}")
  string(REPLACE "\n" ";" lines "${list}")
  foreach(line ${lines})
    if(NOT line MATCHES "^([a-z0-9-]+) +(.*)$")
      message(FATAL_ERROR "${PROGRAM} --list-looks gave a line of no look: ${line}")
    endif()
    set(description "${CMAKE_MATCH_2}")
    string(REPLACE "\\" "\\\\" description "${description}")
    string(REPLACE "\"" "\\\"" description "${description}")
    string(APPEND looks "  { name: \"${CMAKE_MATCH_1}\", description: \"${description}\" },\n")
  endforeach()
endif()
file(WRITE ${OUTPUT}.part
  "// The bundled looks, listed by the build: each look's map is looks/NAME.map and its preview\n"
  "// (the knot in that look) looks/NAME.png.\n"
  "window.GLINTORB_LOOKS = [\n${looks}];\n")
file(RENAME ${OUTPUT}.part ${OUTPUT})
