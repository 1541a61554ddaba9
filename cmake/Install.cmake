# What `cmake --install` puts under the prefix (by default /opt/Pelorin, one folder):
#   Pelorin                      the application, finding its library through $ORIGIN/lib
#   lib/libkestrum.so            the paint-engine library
#   Resources/                   shaders, the brush package, images and lists
#   PlugIns/<Name>/<Name>.so     tool plug-ins with their Resources/
#   share/applications, share/mime/packages, share/icons   the desktop entry, document type, icon
# and, for other programs that use the library:
#   include/kestrum/kestrum.h    the C interface (with the headers it includes)
#   lib/pkgconfig/kestrum.pc     compiler and linker flags; its variable resourcedir names Resources/
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/Pelorin CACHE PATH "Where cmake --install puts Pelorin" FORCE)
endif()

install(TARGETS Pelorin RUNTIME DESTINATION .)
install(TARGETS kestrum LIBRARY DESTINATION lib)
install(DIRECTORY ${PELORIN_RESOURCE_DIR}/ DESTINATION Resources)
install(TARGETS PelorinPlugin_DrawGraphic LIBRARY DESTINATION PlugIns/PelorinPlugin_DrawGraphic)
install(DIRECTORY ${PELORIN_PLUGIN_DIR}/PelorinPlugin_DrawGraphic/Resources
        DESTINATION PlugIns/PelorinPlugin_DrawGraphic)

# The public header set: kestrum.h and the plain C headers it includes, at the paths it
# includes them by.
install(FILES
  ${PROJECT_SOURCE_DIR}/kestrum/kestrum.h
  ${PROJECT_SOURCE_DIR}/kestrum/PluginModule.h
  DESTINATION include/kestrum)
install(FILES ${PROJECT_SOURCE_DIR}/kestrum/store/EventInfo.h DESTINATION include/kestrum/store)
install(FILES
  ${PROJECT_SOURCE_DIR}/kestrum/common/Geometry.h
  ${PROJECT_SOURCE_DIR}/kestrum/common/DrawingTextFormat.h
  ${PROJECT_SOURCE_DIR}/kestrum/common/FilterValues.h
  DESTINATION include/kestrum/common)

# The .pc file finds the prefix from its own place, so any --prefix works.
configure_file(${PROJECT_SOURCE_DIR}/cmake/kestrum.pc.in ${CMAKE_BINARY_DIR}/kestrum.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/kestrum.pc DESTINATION lib/pkgconfig)

# The desktop's side: a desktop entry that starts Pelorin with a file, the drawing's document
# type (*.qvdb) and the application icon, under <prefix>/share, where the desktop looks when the
# prefix is /usr or /usr/local (for another prefix, add <prefix>/share to XDG_DATA_DIRS). The
# entry names the installed executable by its full path, written at install time so that
# --prefix given to cmake --install counts.
install(CODE "
  set(PELORIN_EXECUTABLE \"\${CMAKE_INSTALL_PREFIX}/Pelorin\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/desktop/pelorin.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/desktop/pelorin.desktop\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/desktop/pelorin.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/desktop/pelorin-mime.xml DESTINATION share/mime/packages
        RENAME pelorin.xml)
install(FILES ${PELORIN_RESOURCE_DIR}/Icon.png DESTINATION share/icons/hicolor/64x64/apps RENAME pelorin.png)
