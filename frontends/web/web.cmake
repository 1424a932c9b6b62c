# The web page, built with emscripten beside the native programs, and its browser tests.
# Included by the top-level CMakeLists.txt of the native build; the page's own build (the same
# top-level file configured with emcmake) is frontends/web/CMakeLists.txt.
#
# The site is written to ${PROJECT_BINARY_DIR}/web. Its parts from npm (coi-serviceworker, assimpjs
# and meshoptimizer, pinned in frontends/web/npm/package-lock.json) are installed into the build
# tree; where npm cannot reach its registry the site is built without them (the page then reads
# PLG files only) and their tests say so.
include(ExternalProject)

glintorb_optional(WEB "the web page (emscripten's emcmake, glintorb-mkenv, the console font)")
set(GLINTORB_WEB_JOBS 4 CACHE STRING "Parallel jobs of the page's own build")

set(GLINTORB_WEB_SITE ${PROJECT_BINARY_DIR}/web)
set(GLINTORB_WEB_SOURCE ${PROJECT_SOURCE_DIR}/frontends/web)
find_program(GLINTORB_EMCMAKE emcmake)
find_program(GLINTORB_NPM npm)
# The page's import simplifies where meshoptimizer's header is there to compile against.
find_path(GLINTORB_MESHOPT_INCLUDE meshoptimizer.h)
set(web_meshopt_header "")
if(GLINTORB_MESHOPT_INCLUDE)
  set(web_meshopt_header ${GLINTORB_MESHOPT_INCLUDE}/meshoptimizer.h)
endif()

set(web_found OFF)
if(GLINTORB_SANITIZE OR GLINTORB_FUZZ)
  set(web_missing "the instrumented builds test the native programs only")
elseif(NOT GLINTORB_EMCMAKE)
  set(web_missing "emscripten's emcmake was not found (emscripten)")
elseif(NOT TARGET default_envmap)
  set(web_missing "glintorb-mkenv, which makes the page's env.map, is not built")
elseif(NOT TARGET font_table)
  set(web_missing "the console font was not found (console-setup-linux)")
else()
  set(web_found ON)
  set(web_missing "")
endif()
glintorb_optional_result(WEB ${web_found} "${web_missing}")

if(GLINTORB_WEB)
  # Debian's emscripten finds its JavaScript tools' modules through NODE_PATH.
  set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

  set(coi ${PROJECT_BINARY_DIR}/web-npm/node_modules/coi-serviceworker/coi-serviceworker.js)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/web-npm/installed
    COMMAND ${CMAKE_COMMAND} -DNPM=${GLINTORB_NPM} -DSOURCE=${GLINTORB_WEB_SOURCE}/npm
            -DDEST=${PROJECT_BINARY_DIR}/web-npm -P ${GLINTORB_WEB_SOURCE}/npm.cmake
    DEPENDS ${GLINTORB_WEB_SOURCE}/npm/package.json ${GLINTORB_WEB_SOURCE}/npm/package-lock.json
            ${GLINTORB_WEB_SOURCE}/npm.cmake
    COMMENT "Installing the web page's npm packages")
  add_custom_target(web_npm DEPENDS ${PROJECT_BINARY_DIR}/web-npm/installed)

  # The page's favicon: the program's own icon (cmake/icons.cmake), its 64 x 64 picture.
  set(web_icon "")
  if(TARGET glintorb-thumbnailer AND TARGET default_envmap)
    set(web_icon ${CMAKE_BINARY_DIR}/share/icons/hicolor/64x64/apps/glintorb.png)
  endif()
  add_custom_target(web_icon DEPENDS ${web_icon})

  # The bundled looks for the page's picker, in web-looks/: each look's map, a preview of it
  # (the knot in that look, 96 pixels on a transparent background, by glintorb-thumbnailer) and
  # looks.js, their list in glintorb-mkenv --list-looks's order with their descriptions.
  set(web_looks_dir "")
  set(web_looks_files "")
  if(TARGET glintorb-thumbnailer AND TARGET look_maps)
    set(web_looks_dir ${PROJECT_BINARY_DIR}/web-looks)
    add_custom_command(OUTPUT ${web_looks_dir}/looks.js
      COMMAND ${CMAKE_COMMAND} -E make_directory ${web_looks_dir}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:glintorb-mkenv> -DOUTPUT=${web_looks_dir}/looks.js
              -P ${GLINTORB_WEB_SOURCE}/look_list.cmake
      DEPENDS glintorb-mkenv ${GLINTORB_WEB_SOURCE}/look_list.cmake
      COMMENT "Listing the looks for the web page")
    list(APPEND web_looks_files ${web_looks_dir}/looks.js)
    foreach(look ${GLINTORB_LOOKS})
      add_custom_command(OUTPUT ${web_looks_dir}/${look}.map ${web_looks_dir}/${look}.png
        COMMAND ${CMAKE_COMMAND} -E make_directory ${web_looks_dir}
        COMMAND ${CMAKE_COMMAND} -E copy ${GLINTORB_SHARE_DIR}/maps/${look}.map ${web_looks_dir}/${look}.map
        COMMAND glintorb-thumbnailer --map ${look} -s 96 knot.plg ${web_looks_dir}/${look}.png
        WORKING_DIRECTORY ${GLINTORB_SHARE_DIR}
        DEPENDS glintorb-thumbnailer glintorb-headless look_maps bundled_models
                ${GLINTORB_SHARE_DIR}/maps/${look}.map
        COMMENT "Drawing the web page's preview of the look ${look}")
      list(APPEND web_looks_files ${web_looks_dir}/${look}.map ${web_looks_dir}/${look}.png)
    endforeach()
  endif()
  add_custom_target(web_looks DEPENDS ${web_looks_files})
  string(REPLACE ";" "," web_look_names "${GLINTORB_LOOKS}")

  ExternalProject_Add(web
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${PROJECT_BINARY_DIR}/web-build
    CONFIGURE_COMMAND ${web_env} ${GLINTORB_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
      -DCMAKE_BUILD_TYPE=Release -DGLINTORB_ENVMAP=${GLINTORB_SHARE_DIR}/env.map
      -DGLINTORB_SITE_DIR=${GLINTORB_WEB_SITE} -DGLINTORB_COI_SERVICEWORKER=${coi}
      -DGLINTORB_NPM_MODULES=${PROJECT_BINARY_DIR}/web-npm/node_modules
      -DGLINTORB_MESHOPT_HEADER=${web_meshopt_header} -DGLINTORB_ICON=${web_icon}
      -DGLINTORB_CONSOLE_FONT=${GLINTORB_FONT_TABLE} -DGLINTORB_LOOKS_DIR=${web_looks_dir}
      -DGLINTORB_LOOK_NAMES=${web_look_names}
    BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${GLINTORB_WEB_JOBS}
    INSTALL_COMMAND ""
    DEPENDS default_envmap web_npm font_table web_icon web_looks)
  # The page's build runs only when one of its inputs changed: its sources and headers (the
  # lists it builds from), its own files, the packed files and the build's CMake files.
  set(web_inputs ${GLINTORB_DEVICE_SOURCES} ${GLINTORB_DEVICE_WEB_SOURCES} ${GLINTORB_LOGIC_SOURCES}
    ${GLINTORB_VECTOR_SPAN_NONE_SOURCES} ${GLINTORB_WEB_COMMON_SOURCES} ${GLINTORB_WEB_SOURCES}
    ${GLINTORB_IMPORT_CORE_SOURCES} ${GLINTORB_IMPORT_PAGE_SOURCES} ${GLINTORB_IMPORT_PAGE_SIMPLIFY_SOURCES}
    ${GLINTORB_LOGIC_HEADERS} ${GLINTORB_DEVICE_HEADERS} ${GLINTORB_FRONTEND_HEADERS}
    ${GLINTORB_FRONTEND_COMMON_HEADERS} ${GLINTORB_TOOL_HEADERS} ${GLINTORB_PAGE_FILES} ${GLINTORB_BUNDLED_MODELS})
  set(web_build_files CMakeLists.txt cmake/sources.cmake cmake/layers.cmake cmake/optional.cmake
    cmake/hardening.cmake cmake/font_table_source.cmake frontends/web/CMakeLists.txt
    frontends/web/look_list.cmake tools/import/sources.cmake)
  list(TRANSFORM web_build_files PREPEND ${PROJECT_SOURCE_DIR}/)
  ExternalProject_Add_StepDependencies(web build ${web_inputs} ${web_build_files}
    ${GLINTORB_SHARE_DIR}/env.map ${GLINTORB_FONT_TABLE} ${PROJECT_BINARY_DIR}/web-npm/installed ${web_icon}
    ${web_looks_files})
else()
  add_custom_target(web
    COMMAND ${CMAKE_COMMAND} -E echo "The web page needs emscripten (emcmake), glintorb-mkenv, the console font and GLINTORB_WEB=ON"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()

# The browser tests run with Debian's python3, where python3-selenium is installed.
find_program(GLINTORB_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(GLINTORB_WEB AND GLINTORB_SYSTEM_PYTHON3 AND TARGET glintorb-headless AND TARGET default_envmap)
  set(web_test_import)
  if(TARGET glintorb-import)   # the old PLG cases compare the page with glintorb-import's files
    set(web_test_import --import $<TARGET_FILE:glintorb-import>)
  endif()
  add_test(NAME web_page
    COMMAND ${GLINTORB_SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/web/test_page.py
      --site ${GLINTORB_WEB_SITE} --headless $<TARGET_FILE:glintorb-headless>
      --data ${GLINTORB_SHARE_DIR} --serve ${GLINTORB_WEB_SOURCE}/serve.py
      --fixtures ${PROJECT_SOURCE_DIR}/tests/fixtures ${web_test_import})
  set_tests_properties(web_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL ON)
  if(TARGET glintorb-thumbnailer AND TARGET look_maps)   # the page has its looks
    add_test(NAME web_looks
      COMMAND ${GLINTORB_SYSTEM_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/web/test_looks.py
        --site ${GLINTORB_WEB_SITE} --headless $<TARGET_FILE:glintorb-headless>
        --data ${GLINTORB_SHARE_DIR} --serve ${GLINTORB_WEB_SOURCE}/serve.py
        --fixtures ${PROJECT_SOURCE_DIR}/tests/fixtures)
    set_tests_properties(web_looks PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL ON)
  endif()
endif()
