# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads flavour, which has
# std::thread and std::mutex). Programs link statically, so they run from a bare folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VORLANE_MINGW_TRIPLET x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VORLANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VORLANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VORLANE_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VORLANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# zlib's import library would need zlib1.dll beside the program.
set(ZLIB_USE_STATIC_LIBS ON)

# Tests run through wine when it is there.
find_program(VORLANE_WINE wine)
if(VORLANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VORLANE_WINE})
endif()
