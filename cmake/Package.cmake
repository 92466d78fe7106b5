# Installation and the Debian package (cpack -G DEB, or scripts/package).
# Everything goes under /usr: the programs, the install step, the user guide the install step copies
# into the station folder, a desktop entry and the kiosk start (a systemd user unit).
include(GNUInstallDirs)

install(TARGETS zolt-seed-counter zolt-station-sim zolt-remote-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS scripts/install-station DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zolt-install-station)
install(FILES "docs/help/Seed Counter Help File.html" DESTINATION ${CMAKE_INSTALL_DATADIR}/zolt-seed-counter/help)
install(PROGRAMS scripts/demo-poweroff DESTINATION ${CMAKE_INSTALL_LIBDIR}/zolt-seed-counter)
install(FILES packaging/zolt-seed-counter.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/zolt-seed-counter.service DESTINATION lib/systemd/user)
install(FILES packaging/zolt-seed-counter.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# The kiosk start for sessions that never reach graphical-session.target: the session's autostart
# starts the unit, only for an operator who enabled it.
install(PROGRAMS packaging/kiosk-autostart DESTINATION ${CMAKE_INSTALL_LIBDIR}/zolt-seed-counter)
install(FILES packaging/zolt-seed-counter-kiosk.desktop DESTINATION /etc/xdg/autostart)

# Debian's documentation: copyright, the changelog and the manual pages, compressed as policy asks.
set(zolt_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zolt-seed-counter)
set(zolt_gz_dir ${CMAKE_BINARY_DIR}/packaging)
set(zolt_manpages zolt-seed-counter zolt-station-sim zolt-remote-host zolt-install-station)
set(zolt_gz_files ${zolt_gz_dir}/changelog.gz)
add_custom_command(OUTPUT ${zolt_gz_dir}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zolt_gz_dir}
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${zolt_gz_dir}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
foreach(page IN LISTS zolt_manpages)
  add_custom_command(OUTPUT ${zolt_gz_dir}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${zolt_gz_dir}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1 > ${zolt_gz_dir}/${page}.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1 VERBATIM)
  list(APPEND zolt_gz_files ${zolt_gz_dir}/${page}.1.gz)
  install(FILES ${zolt_gz_dir}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
add_custom_target(zolt_package_docs ALL DEPENDS ${zolt_gz_files})
install(FILES packaging/copyright ${zolt_gz_dir}/changelog.gz DESTINATION ${zolt_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolt-seed-counter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operator software of the seed-counting station")
# Lines under 80 columns, as Debian's description wants them.
set(CPACK_PACKAGE_DESCRIPTION "Drives a seed counter through its counter card on a serial port from a\n\
touch-screen panel PC: totalize, batch and prepared-file counts, scanned\n\
source and packet codes, results as workbooks or text, UPS watch and remote\n\
counts from a lab computer. Includes the simulated machine (zolt-station-sim)\n\
and the lab computer's client (zolt-remote-host).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zolt Seed Counter maintainers <zolt-seed-counter@example.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Depends comes from the programs' own libraries (libxlsxwriter, Qt Serial Port, ...).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The autostart entry is a configuration file the administrator may change.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/xdg/autostart/zolt-seed-counter-kiosk.desktop\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
