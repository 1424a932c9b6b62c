# The web page, built with emscripten beside the native programs, and its browser tests.
# Included by the top-level CMakeLists.txt of the native build; the page's own build (the same
# top-level file configured with emcmake) is frontends/web/CMakeLists.txt.
#
# The site is written to ${CMAKE_BINARY_DIR}/web. Its parts from npm (coi-serviceworker, assimpjs
# and meshoptimizer, pinned in frontends/web/npm/package-lock.json) are installed into the build
# tree; where npm cannot reach its registry the site is built without them (the page then reads
# PLG files only) and their tests say so.
include(ExternalProject)

set(GLINTORB_WEB_DEFAULT ON)
if(GLINTORB_SANITIZE OR GLINTORB_FUZZ)
  set(GLINTORB_WEB_DEFAULT OFF)   # the instrumented builds test the native programs only
endif()
option(GLINTORB_WEB "Build the web page with emscripten when emcmake is present" ${GLINTORB_WEB_DEFAULT})
set(GLINTORB_WEB_JOBS 4 CACHE STRING "Parallel jobs of the page's own build")

set(GLINTORB_WEB_SITE ${CMAKE_BINARY_DIR}/web)
set(GLINTORB_WEB_SOURCE ${CMAKE_SOURCE_DIR}/frontends/web)
find_program(GLINTORB_EMCMAKE emcmake)
find_program(GLINTORB_NPM npm)
# The page's import simplifies where meshoptimizer's header is there to compile against.
find_path(GLINTORB_MESHOPT_INCLUDE meshoptimizer.h)
set(web_meshopt_header "")
if(GLINTORB_MESHOPT_INCLUDE)
  set(web_meshopt_header ${GLINTORB_MESHOPT_INCLUDE}/meshoptimizer.h)
endif()

if(GLINTORB_WEB AND GLINTORB_EMCMAKE AND TARGET default_envmap AND TARGET font_table)
  # Debian's emscripten finds its JavaScript tools' modules through NODE_PATH.
  set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

  set(coi ${CMAKE_BINARY_DIR}/web-npm/node_modules/coi-serviceworker/coi-serviceworker.js)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web-npm/installed
    COMMAND ${CMAKE_COMMAND} -DNPM=${GLINTORB_NPM} -DSOURCE=${GLINTORB_WEB_SOURCE}/npm
            -DDEST=${CMAKE_BINARY_DIR}/web-npm -P ${GLINTORB_WEB_SOURCE}/npm.cmake
    DEPENDS ${GLINTORB_WEB_SOURCE}/npm/package.json ${GLINTORB_WEB_SOURCE}/npm/package-lock.json
            ${GLINTORB_WEB_SOURCE}/npm.cmake
    COMMENT "Installing the web page's npm packages")
  add_custom_target(web_npm DEPENDS ${CMAKE_BINARY_DIR}/web-npm/installed)

  # The page's favicon: the knot as the program draws it, by glintorb-thumbnailer.
  set(web_icon "")
  if(TARGET glintorb-thumbnailer)
    set(web_icon ${CMAKE_BINARY_DIR}/web-icon/favicon.png)
    add_custom_command(OUTPUT ${web_icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/web-icon
      COMMAND glintorb-thumbnailer -s 64 knot.plg ${web_icon}
      WORKING_DIRECTORY ${GLINTORB_SHARE_DIR}
      DEPENDS glintorb-thumbnailer glintorb-headless default_envmap bundled_models
      COMMENT "Drawing the web page's favicon")
  endif()
  add_custom_target(web_icon DEPENDS ${web_icon})

  # The bundled looks for the page's picker, in web-looks/: each look's map, a preview of it
  # (the knot in that look, 96 pixels on a transparent background, by glintorb-thumbnailer) and
  # looks.js, their list in glintorb-mkenv --list-looks's order with their descriptions.
  set(web_looks_dir "")
  set(web_looks_files "")
  if(TARGET glintorb-thumbnailer AND TARGET look_maps)
    set(web_looks_dir ${CMAKE_BINARY_DIR}/web-looks)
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

  ExternalProject_Add(web
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/web-build
    CONFIGURE_COMMAND ${web_env} ${GLINTORB_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
      -DCMAKE_BUILD_TYPE=Release -DGLINTORB_ENVMAP=${GLINTORB_SHARE_DIR}/env.map
      -DGLINTORB_SITE_DIR=${GLINTORB_WEB_SITE} -DGLINTORB_COI_SERVICEWORKER=${coi}
      -DGLINTORB_NPM_MODULES=${CMAKE_BINARY_DIR}/web-npm/node_modules
      -DGLINTORB_MESHOPT_HEADER=${web_meshopt_header} -DGLINTORB_ICON=${web_icon}
      -DGLINTORB_CONSOLE_FONT=${GLINTORB_FONT_TABLE} -DGLINTORB_LOOKS_DIR=${web_looks_dir}
    BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${GLINTORB_WEB_JOBS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    DEPENDS default_envmap web_npm font_table web_icon web_looks)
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
    COMMAND ${GLINTORB_SYSTEM_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/web/test_page.py
      --site ${GLINTORB_WEB_SITE} --headless $<TARGET_FILE:glintorb-headless>
      --data ${GLINTORB_SHARE_DIR} --serve ${GLINTORB_WEB_SOURCE}/serve.py
      --fixtures ${CMAKE_SOURCE_DIR}/tests/fixtures ${web_test_import})
  set_tests_properties(web_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL ON)
  if(TARGET glintorb-thumbnailer AND TARGET look_maps)   # the page has its looks
    add_test(NAME web_looks
      COMMAND ${GLINTORB_SYSTEM_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/web/test_looks.py
        --site ${GLINTORB_WEB_SITE} --headless $<TARGET_FILE:glintorb-headless>
        --data ${GLINTORB_SHARE_DIR} --serve ${GLINTORB_WEB_SOURCE}/serve.py
        --fixtures ${CMAKE_SOURCE_DIR}/tests/fixtures)
    set_tests_properties(web_looks PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL ON)
  endif()
endif()
