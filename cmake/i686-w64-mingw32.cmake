# Cross-builds the station's programs for 32-bit Windows (x86), the Windows that still runs a
# station's DOS programs beside them.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(mingw_triple i686-w64-mingw32)
set(wine_loader /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/windows_cross.cmake)
