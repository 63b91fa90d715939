# The desktop install (menu entry, icon, AppStream metainfo) and the Debian package (make deb).
# Included last from CMakeLists.txt, after every install rule.

set(SONOPROBE_HOMEPAGE "https://sonoprobe.example.org" CACHE STRING
    "the project's web address, for the AppStream metainfo (its screenshot lies below it)")
set(SONOPROBE_APP_ID org.sonoprobe.sonoprobe)   # AppStream id, and the desktop entry's name
configure_file(${CMAKE_CURRENT_LIST_DIR}/${SONOPROBE_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${SONOPROBE_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${SONOPROBE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${SONOPROBE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/sonoprobe.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/sonoprobe.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's change log, compressed as Debian keeps them (gzip -n: no name or time inside,
# so that the same tree makes the same file).
set(SONOPROBE_CHANGELOG ${CMAKE_BINARY_DIR}/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${SONOPROBE_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${SONOPROBE_CHANGELOG}.gz COMMAND gzip -n -9 -f -k ${SONOPROBE_CHANGELOG}
                   DEPENDS ${SONOPROBE_CHANGELOG})
add_custom_target(changelog ALL DEPENDS ${SONOPROBE_CHANGELOG}.gz)
install(FILES ${SONOPROBE_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package: CPack's DEB generator; its Depends come from the shared libraries the programs
# link, as dpkg-shlibdeps finds them on the building machine.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonoprobe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Sonoprobe developers <sonoprobe@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stepped-sine signal generator and frequency-response analyser")
# CPack writes the summary as the first line and indents these; an empty line ends a paragraph.
set(CPACK_PACKAGE_DESCRIPTION
    "Sonoprobe plays a tone from an emulated FM synthesizer chip (OPL2), steps it
through a frequency range, reads the sound card's line input at every step and
draws level against frequency, in a 640 x 480, 16-colour window with the look
of a 1990s PC. A correction sweep records the measuring chain's own response.

gen2csv and genplot turn its sweep files into CSV tables and plots; opl-render
renders its FM register logs as WAV files.")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${SONOPROBE_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/;/\\\\.git/")
include(CPack)
