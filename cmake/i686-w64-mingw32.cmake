# Cross build for 32-bit Windows with Debian's mingw-w64. The test build uses the posix threads
# variant (GoogleTest needs std::mutex); the shipped program sets ZEMQRA_MINGW_THREADS to win32
# first (i686-w64-mingw32-program.cmake), so that without winpthreads it imports only what
# Windows 95 and NT 4.0 have.
if(NOT DEFINED ZEMQRA_MINGW_THREADS)
  set(ZEMQRA_MINGW_THREADS posix)
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-${ZEMQRA_MINGW_THREADS})
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-${ZEMQRA_MINGW_THREADS})
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# One self-contained .exe: the C and C++ runtimes (and winpthreads, where used) are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# CTest runs the Windows test executables under Wine, through the project's wrapper.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
