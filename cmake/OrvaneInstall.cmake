# Installation and the Debian package.
#
#   cmake --install build --prefix /usr/local     (or DESTDIR=... for staging)
#   cd build && cpack                             (orvane_<version>_<arch>.deb)
#
# The programs go side by side into bin (the viewer starts inbandreg and the
# stream helpers from its own folder), the translations into
# share/orvane/language (found by the viewer relative to its bin folder),
# the menu entry and the application icon where desktops look for them, the
# web page plug-in into <libdir>/orvane.
include(GNUInstallDirs)

# User programs only: tests, simulators and benchmarks stay in the build tree.
set(orvane_programs)
foreach(program orvane inbandreg jv VARA_Reciever VARA_sender orvane-probe)
  if(TARGET ${program})
    list(APPEND orvane_programs ${program})
  endif()
endforeach()
install(TARGETS ${orvane_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The web engine of the microblog sign-in page, a plug-in the viewer loads
# from ../<libdir>/orvane when it first shows the page.
if(TARGET orvane_weibobrowser)
  install(TARGETS orvane_weibobrowser LIBRARY DESTINATION ${ORVANE_PLUGIN_INSTALL_DIR})
endif()

if(TARGET orvane_translations)
  install(DIRECTORY ${ORVANE_BIN_DIR}/language/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane/language
    FILES_MATCHING PATTERN "*.qm")
endif()

install(FILES ${PROJECT_SOURCE_DIR}/packaging/orvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The camera of our own scene icon set is the application's icon.
install(FILES ${PROJECT_SOURCE_DIR}/shell/widgets/image/camera.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME orvane.svg)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane")
set(CPACK_PACKAGE_CONTACT "Orvane developers <dev@orvane.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop viewer for home cameras of the Orvane service")
set(CPACK_PACKAGE_DESCRIPTION
  "Sign in, see and hear the camera live, play back its memory card, take snapshots and recordings, and manage the account (inbandreg).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Sound output comes through Qt Multimedia's plugins, and FFmpeg is opened
# on first use rather than linked; no library dependency names them.
set(orvane_plugin_depends "libqt5multimedia5-plugins, libavformat59, libavcodec59, libavutil57")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${orvane_plugin_depends}")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt5widgets5, libqt5network5, libqt5xml5, libqt5multimedia5, libqt5svg5, libqxmpp3, libqt5keychain1, "
    "libqt5webenginewidgets5, libspeexdsp1, libnice10, libloudmouth1-0, libglib2.0-0, "
    "${orvane_plugin_depends}")
endif()
include(CPack)
