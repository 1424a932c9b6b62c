# The import's sources, for the native build and the web page's. The core needs neither
# meshoptimizer nor assimp (the page's build has neither); the rest is glintorb-import's.
set(GLINTORB_IMPORT_CORE_SOURCES oldplg.cpp pipeline.cpp clean.cpp orient.cpp folds.cpp creases.cpp plg_writer.cpp
  page_import.cpp)
set(GLINTORB_IMPORT_SOURCES simplify.cpp assimp_read.cpp sandbox.cpp command.cpp)
list(TRANSFORM GLINTORB_IMPORT_CORE_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
list(TRANSFORM GLINTORB_IMPORT_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
