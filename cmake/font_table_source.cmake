# cmake -DTABLE=FILE -DOUTPUT=FILE.cpp -P font_table_source.cmake
#
# Writes the C++ source of the built-in font (frontends/common/builtin_font.h) from the glyph
# table that glintorb-fonttable wrote; with no TABLE, or one that does not exist, an empty table.
set(bytes "")
set(size 0)
if(TABLE AND EXISTS "${TABLE}")
  file(READ "${TABLE}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes a line.
  foreach(at RANGE 0 ${digits} 32)
    string(SUBSTRING "${hex}" ${at} 32 line)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
    if(NOT line STREQUAL "")
      string(APPEND bytes "    ${line}\n")
    endif()
  endforeach()
endif()
if(size EQUAL 0)
  set(bytes "    0,\n")   # an array of one byte, which the size says not to read
endif()
file(WRITE "${OUTPUT}.part"
  "// Written by cmake/font_table_source.cmake from the console font's glyph table.\n"
  "#include \"frontends/common/builtin_font.h\"\n\n"
  "const uint8_t BUILTIN_FONT_TABLE[] = {\n${bytes}};\n"
  "const size_t BUILTIN_FONT_TABLE_SIZE = ${size};\n")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
