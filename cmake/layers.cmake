# The layers' include paths. No target sees the source root: each compiles against a view of
# its own in the build tree (include/<layer>/), a folder of links to exactly the headers its
# layer may include, so that a wrong include fails to compile. scripts/check_boundary.py
# states the same rules for the source (and catches what an include path cannot).
#
#   logic      driver/ scene/ render/ display/ envmapfile/: their own headers, and of the
#              emulated PC only platform/dpmi.h and platform/conio.h
#   devices    platform/: the device headers
#   frontends  frontends/: the device headers, the front ends' headers, and of the logic only
#              GLINTORB_FRONTEND_LOGIC_HEADERS (the program's entry, the renderer's
#              worker count, the env.map reader that checks a map chosen with --map, the
#              camera the mouse reads as the loop starts)
#   tools      tools/: the logic's headers (the file formats), the device headers,
#              frontends/common/, tools/
#
# Every layer also sees include/generated/ (glintorb_version.h, from project()'s version and
# the copyright line of LICENSE).
# Tests, benchmarks and fuzz targets reach into every layer and see the source root.
set(GLINTORB_VIEWS ${PROJECT_BINARY_DIR}/include)
set(GLINTORB_GENERATED ${GLINTORB_VIEWS}/generated)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE GLINTORB_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
configure_file(${PROJECT_SOURCE_DIR}/cmake/glintorb_version.h.in ${GLINTORB_GENERATED}/glintorb_version.h @ONLY)

set(GLINTORB_FRONTEND_LOGIC_HEADERS driver/driver.h display/limits.h render/workers.h
  envmapfile/envmapfile.h envmapfile/rdc.h render/camera.h)

# The headers of each layer, from the lists of cmake/sources.cmake, relative to the root.
foreach(part LOGIC DEVICE FRONTEND FRONTEND_COMMON TOOL)
  set(${part}_HEADERS "")
  foreach(header ${GLINTORB_${part}_HEADERS})
    file(RELATIVE_PATH header ${PROJECT_SOURCE_DIR} ${header})
    list(APPEND ${part}_HEADERS ${header})
  endforeach()
endforeach()

function(glintorb_view layer)
  set(view ${GLINTORB_VIEWS}/${layer})
  file(REMOVE_RECURSE ${view})
  foreach(header ${ARGN})
    get_filename_component(folder ${view}/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${view}/${header} SYMBOLIC COPY_ON_ERROR)
  endforeach()
endfunction()

glintorb_view(logic ${LOGIC_HEADERS} platform/dpmi.h platform/conio.h)
glintorb_view(devices ${DEVICE_HEADERS})
glintorb_view(frontends ${DEVICE_HEADERS} ${FRONTEND_HEADERS} ${FRONTEND_COMMON_HEADERS}
  ${GLINTORB_FRONTEND_LOGIC_HEADERS})
glintorb_view(tools ${LOGIC_HEADERS} ${DEVICE_HEADERS} ${FRONTEND_COMMON_HEADERS} ${TOOL_HEADERS})

# Compiles `target` against the view of `layer`.
function(glintorb_layer_includes target layer)
  target_include_directories(${target} PRIVATE ${GLINTORB_VIEWS}/${layer} ${GLINTORB_GENERATED})
endfunction()

# For tests, benchmarks and fuzz targets: the whole source tree.
function(glintorb_harness_includes target)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${GLINTORB_GENERATED})
endfunction()
