# Cross-compiling for 64-bit Windows with MinGW-w64 from a Debian machine.
# The posix threads variant of the compiler is the one whose standard
# library has std::thread, std::mutex and std::condition_variable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${KORVANE_MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot and from the folder the
# dependencies were built into (KORVANE_WINDOWS_DEPS), never from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_TRIPLE} ${KORVANE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers from the dependencies' own .pc files only. Their
# include folder counts as the system's, as /usr/include does on Linux, where
# the sources include <rtmidi/RtMidi.h> through it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_WINDOWS_DEPS)
if(KORVANE_WINDOWS_DEPS)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES "${KORVANE_WINDOWS_DEPS}/include")
  set(ENV{PKG_CONFIG_LIBDIR} "${KORVANE_WINDOWS_DEPS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
  set(ENV{PKG_CONFIG_PATH} "")
endif()

# The programs carry their C++ runtime and thread library inside, so an
# executable runs on a plain Windows (or Wine) with no MinGW DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
