# The application's icon: the bundled knot as the program draws it, by glintorb-thumbnailer at
# build time, on a transparent background, in the hicolor theme's sizes. The build tree holds
# them as an installation would (share/icons/hicolor/NxN/apps/glintorb.png), where the window
# finds its own icon beside share/glintorb/.
set(GLINTORB_ICON_SIZES 48 64 128 256)
set(icon_files "")
if(TARGET glintorb-thumbnailer AND TARGET default_envmap)
  foreach(size ${GLINTORB_ICON_SIZES})
    set(folder ${CMAKE_BINARY_DIR}/share/icons/hicolor/${size}x${size}/apps)
    add_custom_command(OUTPUT ${folder}/glintorb.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND glintorb-thumbnailer -s ${size} knot.plg ${folder}/glintorb.png
      WORKING_DIRECTORY ${GLINTORB_SHARE_DIR}
      DEPENDS glintorb-thumbnailer glintorb-headless default_envmap bundled_models
      COMMENT "Drawing the ${size} x ${size} icon")
    list(APPEND icon_files ${folder}/glintorb.png)
    install(FILES ${folder}/glintorb.png DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
else()
  message(STATUS "no icon: it is drawn by glintorb-thumbnailer with the default env.map")
endif()
add_custom_target(icons ALL DEPENDS ${icon_files})
