# Installing, and the Debian package of the same install.
#
#   PREFIX/bin/                      the programs
#   PREFIX/share/glintorb/           the default env.map and the bundled models, as the build
#                                    tree's share/glintorb/ holds them
#   PREFIX/share/applications/       glintorb.desktop
#   PREFIX/share/thumbnailers/       glintorb.thumbnailer
#   PREFIX/share/mime/packages/      glintorb.xml
#   PREFIX/share/man/man1/           the built programs' docs/man/*.1, compressed
#   PREFIX/share/doc/glintorb/       copyright (the licence, Debian's layout) and changelog.gz
#   PREFIX/share/icons/hicolor/      the icon in four sizes (cmake/icons.cmake)
#
# The programs find their shared files as ../share/glintorb/ from their own folder, so the
# folders are fixed as bin and share whatever GNUInstallDirs would say.
set(GLINTORB_INSTALLED_PROGRAMS
  glintorb glintorb-headless glintorb-mkenv glintorb-import glintorb-turntable glintorb-thumbnailer)
set(installed_targets "")
foreach(program ${GLINTORB_INSTALLED_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
    list(APPEND installed_targets ${program})
  endif()
endforeach()
# A stripped install (cmake --install --strip, and the Debian package) also drops the
# compilers' version notes in .comment, as Debian's own stripping does.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program ${installed_targets})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\")
      endforeach()
    endif()")
endif()
install(DIRECTORY ${GLINTORB_SHARE_DIR}/ DESTINATION share/glintorb)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/glintorb.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/glintorb.thumbnailer DESTINATION share/thumbnailers)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/glintorb.xml DESTINATION share/mime/packages)

# Man pages of the programs this build makes, compressed as Debian keeps them (gzip -n: no
# name or time, the same bytes on every build); as they are where there is no gzip.
find_program(GZIP_PROGRAM gzip)
if(NOT GZIP_PROGRAM)
  message(STATUS "gzip not found: the man pages are installed uncompressed")
endif()
set(MAN_PAGES ${GLINTORB_MAN_PAGES})
set(INSTALLED_MAN_PAGES "")
foreach(page ${MAN_PAGES})
  get_filename_component(name ${page} NAME)
  get_filename_component(program ${page} NAME_WE)
  if(NOT TARGET ${program})
    continue()
  endif()
  if(NOT GZIP_PROGRAM)
    list(APPEND INSTALLED_MAN_PAGES ${page})
    continue()
  endif()
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${page} > ${compressed}
    DEPENDS ${page})
  list(APPEND INSTALLED_MAN_PAGES ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${INSTALLED_MAN_PAGES})
install(FILES ${INSTALLED_MAN_PAGES} DESTINATION share/man/man1)

# The package's maintainer, in the package and its changelog: by default the one Debian's own
# tools name (DEBFULLNAME or NAME, and DEBEMAIL or EMAIL, as dch reads them).
set(maintainer_name "$ENV{DEBFULLNAME}")
if(maintainer_name STREQUAL "")
  set(maintainer_name "$ENV{NAME}")
endif()
set(maintainer_mail "$ENV{DEBEMAIL}")
if(maintainer_mail STREQUAL "")
  set(maintainer_mail "$ENV{EMAIL}")
endif()
if(maintainer_mail MATCHES "^[^<>]+ <[^<>]+@[^<>]+>$")
  set(maintainer_default "${maintainer_mail}")   # DEBEMAIL may hold "Name <address>"
elseif(maintainer_mail MATCHES "^[^<> ]+@[^<> ]+$")
  if(maintainer_name STREQUAL "")
    set(maintainer_name "the glintorb authors")
  endif()
  set(maintainer_default "${maintainer_name} <${maintainer_mail}>")
else()
  set(maintainer_default "the glintorb authors <glintorb@example.org>")
endif()
set(GLINTORB_MAINTAINER "${maintainer_default}" CACHE STRING
  "The Debian package's maintainer, \"Name <address>\" (default: DEBFULLNAME and DEBEMAIL)")
if(NOT GLINTORB_MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "GLINTORB_MAINTAINER must read \"Name <address>\", not \"${GLINTORB_MAINTAINER}\"")
endif()
if(GLINTORB_MAINTAINER MATCHES "@example\\.org>$")
  message(STATUS "The Debian package's maintainer is a placeholder (${GLINTORB_MAINTAINER}): "
                 "set GLINTORB_MAINTAINER, or DEBFULLNAME and DEBEMAIL, to name yourself")
endif()

# Debian's documents of the package: the licence as a machine-readable copyright file (its
# text taken from LICENSE, each line indented, an empty one as " .") and the changelog.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" license_start)
string(SUBSTRING "${license}" ${license_start} -1 license)
string(STRIP "${license}" license)
string(REGEX REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(GLINTORB_LICENSE_TEXT " ${license}")
set(package_docs ${PROJECT_BINARY_DIR}/package-docs)
configure_file(${PROJECT_SOURCE_DIR}/desktop/debian/copyright.in ${package_docs}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/desktop/debian/changelog.in ${package_docs}/changelog @ONLY)
install(FILES ${package_docs}/copyright DESTINATION share/doc/glintorb)
if(GZIP_PROGRAM)
  add_custom_command(OUTPUT ${package_docs}/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${package_docs}/changelog > ${package_docs}/changelog.gz
    DEPENDS ${package_docs}/changelog)
  add_custom_target(package_changelog ALL DEPENDS ${package_docs}/changelog.gz)
  install(FILES ${package_docs}/changelog.gz DESTINATION share/doc/glintorb)
else()
  install(FILES ${package_docs}/changelog DESTINATION share/doc/glintorb)
endif()

# cpack -G DEB: the install above under /usr, with the libraries' packages as dependencies
# (dpkg-shlibdeps reads them from the programs). shared-mime-info and desktop-file-utils
# update their databases by their own dpkg triggers. The description's lines stay within 72
# columns, as Debian's policy asks.
set(CPACK_PACKAGE_NAME glintorb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${GLINTORB_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time viewer of PLG polygon models as shiny solids")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "glintorb draws polygon models as environment-mapped solids with 256\ncolours, the way a DOS program did, on a small emulated PC shown in a\nwindow. It comes with a headless runner, a model importer, a map maker,\na turntable GIF maker and a file-manager thumbnailer.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
