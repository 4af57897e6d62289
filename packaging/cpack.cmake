# The Windows archives a station unpacks: `cpack -G ZIP` in a Windows build (the Debian
# package is built from debian/). Built with a station's own daily shift key, an archive holds
# that key: it stays at the station.
set(CPACK_PACKAGE_NAME ${STATION_PACKAGE})
set(CPACK_PACKAGE_VENDOR "the Orvik station tools authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tools of an Orvik packet-radio BBS station")
set(CPACK_STRIP_FILES ON)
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

include(CPack)
