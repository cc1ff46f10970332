# Cross build of vorn.exe for 64-bit Windows with Debian's mingw-w64
# compilers (packages g++-mingw-w64-x86-64-posix and its gcc):
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix-threads variant of the compiler is the one with std::thread and
# std::mutex, which the write-behind flusher needs; the win32-threads variant
# has neither. Everything is linked statically, the C++ runtime and the
# threads library included, so that vorn.exe needs only the DLLs every
# Windows has (KERNEL32 and msvcrt).
#
# Tests of the cross build run under wine (tools/test.sh, stage windows):
# CTest starts each .exe through wine's loader, or through the command that
# the environment's VORN_WINE_LAUNCHER names. Set WINEPREFIX before running
# them: without it wine makes its prefix in ~/.wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(vorn_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${vorn_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${vorn_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${vorn_mingw_triple}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${vorn_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  if(DEFINED ENV{VORN_WINE_LAUNCHER})
    set(CMAKE_CROSSCOMPILING_EMULATOR $ENV{VORN_WINE_LAUNCHER})
  elseif(EXISTS /usr/lib/wine/wine64)
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
  endif()
endif()
