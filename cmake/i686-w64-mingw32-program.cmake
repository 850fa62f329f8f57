# The shipped program: the same cross build with the win32 threads variant of mingw-w64.
set(ZEMQRA_MINGW_THREADS win32)
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)
# Its executables are built small (cmake/SmallProgram.cmake).
set(ZEMQRA_SMALL_PROGRAM ON)
