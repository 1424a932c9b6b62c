# The text screen's built-in font (frontends/common/builtin_font.h): glintorb-fonttable writes
# the glyph table of the console font at build time, and the library glintorb_builtin_font
# compiles it in. The same table is packed into the web page (frontends/web/web.cmake).
# Without the console font at build time the table is empty and the window reads the font
# from the console font's file where it runs.
set(GLINTORB_CONSOLE_FONT_FILE /usr/share/consolefonts/Lat15-VGA16.psf.gz CACHE FILEPATH
  "The console font (PSF) that the built-in font of the text screen is made from")
set(GLINTORB_FONT_TABLE ${PROJECT_BINARY_DIR}/font/console.font)
set(font_source ${PROJECT_BINARY_DIR}/font/builtin_font_table.cpp)
if(EXISTS "${GLINTORB_CONSOLE_FONT_FILE}")
  add_custom_command(OUTPUT ${GLINTORB_FONT_TABLE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/font
    COMMAND glintorb-fonttable ${GLINTORB_FONT_TABLE} ${GLINTORB_CONSOLE_FONT_FILE}
    DEPENDS glintorb-fonttable ${GLINTORB_CONSOLE_FONT_FILE}
    COMMENT "Writing the console font's glyph table")
  add_custom_target(font_table DEPENDS ${GLINTORB_FONT_TABLE})
  set(font_table_file ${GLINTORB_FONT_TABLE})
else()
  message(STATUS "${GLINTORB_CONSOLE_FONT_FILE} not found (console-setup-linux): the window has no built-in "
                 "font and reads the console font where it runs; the web page is not built")
  set(font_table_file "")
endif()
add_custom_command(OUTPUT ${font_source}
  COMMAND ${CMAKE_COMMAND} -DTABLE=${font_table_file} -DOUTPUT=${font_source}
          -P ${PROJECT_SOURCE_DIR}/cmake/font_table_source.cmake
  DEPENDS ${font_table_file} ${PROJECT_SOURCE_DIR}/cmake/font_table_source.cmake)
add_library(glintorb_builtin_font STATIC ${font_source})
glintorb_layer_includes(glintorb_builtin_font frontends)
target_link_libraries(glintorb_builtin_font PUBLIC glintorb_frontend_common)
