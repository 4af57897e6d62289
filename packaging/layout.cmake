# Where an installed station finds each piece: Debian's layout on Linux; on Windows one
# folder, the programs at its top, as a station unpacks it.
set(STATION_PACKAGE orvik-station-tools)
include(GNUInstallDirs)
if(WIN32)
  set(CMAKE_INSTALL_BINDIR .)
  set(STATION_DOC_DIR .)
  set(STATION_MAN_DIR man)
else()
  set(STATION_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${STATION_PACKAGE})
  set(STATION_MAN_DIR ${CMAKE_INSTALL_MANDIR})
endif()
# Directories as Debian has them, whatever the umask of the install; each file's mode is set
# where it is installed.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
