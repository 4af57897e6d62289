# The packages a station installs: `cpack -G DEB` in a Linux build, `cpack -G ZIP` in the
# Windows build. Built with a station's own daily shift key, a package holds that key: it
# stays at the station.
set(CPACK_PACKAGE_NAME ${STATION_PACKAGE})
set(CPACK_PACKAGE_VENDOR "the Orvik station tools authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools of an Orvik packet-radio BBS station")
set(CPACK_STRIP_FILES ON)

set(STATION_PACKAGE_MAINTAINER "Orvik station tools authors <station-tools@example.org>"
    CACHE STRING "The Debian package's Maintainer field")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # Named for the Windows it runs on: x64, or x86 for a 32-bit Windows.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(windows_architecture x64)
  else()
    set(windows_architecture x86)
  endif()
  set(CPACK_PACKAGE_FILE_NAME ${STATION_PACKAGE}-${PROJECT_VERSION}-windows-${windows_architecture})
  # The files at the archive's top, unpacked straight into the folder the README names
  # (C:\ORVIK\TOOLS), where the scheduled task finds update.exe.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # A Pi's package, cross-built: Debian's name of its architecture (CPack asks dpkg for the
  # host's otherwise). packaging/build-deb sets DEB_HOST_ARCH to it for dpkg-shlibdeps.
  if(CMAKE_CROSSCOMPILING)
    set(debian_architectures "aarch64=arm64" "arm=armhf")
    foreach(pair IN LISTS debian_architectures)
      if(pair MATCHES "^${CMAKE_SYSTEM_PROCESSOR}=(.*)")
        set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
      message(FATAL_ERROR "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}")
    endif()
  endif()
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${STATION_PACKAGE_RELEASE})
  set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STATION_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Below the summary line; CPack indents every line of it.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The programs of a packet-radio bulletin-board station running the
Orvik BBS beside a TNC2, ported from MS-DOS with the same files, bytes,
messages and exit statuses: distserver, the BBS's distribution server;
tncclock, which sets the TNC2's clock over a serial line; reltak and
update, the daily password tools; and stationcheck, which checks a
station's setup and changes nothing. With their manual pages, an example
station and a systemd timer for the daily update, installed but not
enabled.")
endif()

include(CPack)
