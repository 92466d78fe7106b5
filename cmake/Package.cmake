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

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zolt-seed-counter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Operator software of the seed-counting station")
set(CPACK_PACKAGE_DESCRIPTION "Drives a seed counter through its counter card on a serial port from a \
touch-screen panel PC: totalize, batch and prepared-file counts, scanned source and packet codes, \
results as workbooks or text, UPS watch and remote counts from a lab computer. Includes the simulated \
machine (zolt-station-sim) and the lab computer's client (zolt-remote-host).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zolt Seed Counter maintainers <zolt-seed-counter@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Depends comes from the programs' own libraries (libxlsxwriter, Qt Serial Port, ...).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
