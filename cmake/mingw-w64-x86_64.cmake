# Cross-builds the Windows programs with MinGW-w64 (make windows). The programs carry
# their runtimes and zlib inside, so they run without any DLL beside them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingwTarget x86_64-w64-mingw32)
# The POSIX thread flavour has the complete C++ thread library.
find_program(CMAKE_CXX_COMPILER NAMES ${mingwTarget}-g++-posix ${mingwTarget}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${mingwTarget}-gcc-posix ${mingwTarget}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mingwTarget}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${mingwTarget})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
set(ZLIB_USE_STATIC_LIBS ON)
# printf and its kin are MinGW's standard ones, so that "%zu" and "%lld" print as
# elsewhere. The compiler still checks format attributes against Microsoft's
# older printf, so that check is left to the other builds.
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1 -Wno-format")
