# Installing, and the Debian package of the same install.
#
#   PREFIX/bin/                      the programs
#   PREFIX/share/glintorb/           the default env.map and the bundled models, as the build
#                                    tree's share/glintorb/ holds them
#   PREFIX/share/applications/       glintorb.desktop
#   PREFIX/share/thumbnailers/       glintorb.thumbnailer
#   PREFIX/share/mime/packages/      glintorb.xml
#   PREFIX/share/man/man1/           the built programs' docs/man/*.1, compressed
#
# The programs find their shared files as ../share/glintorb/ from their own folder, so the
# folders are fixed as bin and share whatever GNUInstallDirs would say.
set(GLINTORB_INSTALLED_PROGRAMS
  glintorb glintorb-headless glintorb-mkenv glintorb-import glintorb-turntable glintorb-thumbnailer)
foreach(program ${GLINTORB_INSTALLED_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION bin)
  endif()
endforeach()
install(DIRECTORY ${GLINTORB_SHARE_DIR}/ DESTINATION share/glintorb)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/glintorb.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/glintorb.thumbnailer DESTINATION share/thumbnailers)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/glintorb.xml DESTINATION share/mime/packages)

# Man pages of the programs this build makes, compressed as Debian keeps them (gzip -n: no
# name or time, the same bytes on every build); as they are where there is no gzip.
find_program(GZIP_PROGRAM gzip)
if(NOT GZIP_PROGRAM)
  message(STATUS "gzip not found: the man pages are installed uncompressed")
endif()
file(GLOB MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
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
  set(compressed ${CMAKE_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP_PROGRAM} -9n -c ${page} > ${compressed}
    DEPENDS ${page})
  list(APPEND INSTALLED_MAN_PAGES ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${INSTALLED_MAN_PAGES})
install(FILES ${INSTALLED_MAN_PAGES} DESTINATION share/man/man1)

# cpack -G DEB: the install above under /usr, with the libraries' packages as dependencies
# (dpkg-shlibdeps reads them from the programs). shared-mime-info and desktop-file-utils
# update their databases by their own dpkg triggers.
set(CPACK_PACKAGE_NAME glintorb)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "glintorb developers <glintorb@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time viewer of PLG polygon models as shiny solids")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "glintorb draws polygon models as environment-mapped solids with 256 colours, the way a\nDOS program did, on a small emulated PC shown in a window. It comes with a headless\nrunner, a map maker, a turntable GIF maker and a file-manager thumbnailer.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
