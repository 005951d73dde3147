# Installs the build into a fresh staging folder with DESTDIR, as a package build does, and checks
# what a desktop needs is where it looks for it. Run by CTest:
#   cmake -DBUILD_DIR=<build> -DSTAGE=<folder> -DGUI=ON|OFF -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(root "${STAGE}/usr")

set(expected bin/vorlane-convert share/man/man1/vorlane-convert.1 share/doc/vorlane/copyright)
if(GUI)
  list(APPEND expected bin/vorlane share/man/man1/vorlane.1 share/applications/vorlane.desktop
       share/mime/packages/vorlane.xml share/thumbnailers/vorlane.thumbnailer)
  foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/vorlane.png)
  endforeach()
endif()
foreach(path ${expected})
  if(NOT EXISTS "${root}/${path}")
    message(FATAL_ERROR "not installed: /usr/${path}")
  endif()
endforeach()

foreach(program vorlane-convert vorlane)
  if(EXISTS "${root}/bin/${program}")
    file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${root}/bin/${program}" RESOLVED_DEPENDENCIES_VAR deps
         UNRESOLVED_DEPENDENCIES_VAR missing)
    if(missing)
      message(FATAL_ERROR "${program} needs libraries that cannot be found: ${missing}")
    endif()
  endif()
endforeach()

# The copyright file is in Debian's machine-readable form: fields, and their continuation lines
# indented by a space. It carries the project's licence line for line and names what the
# programs link.
file(STRINGS "${root}/share/doc/vorlane/copyright" copyright_lines)
list(GET copyright_lines 0 first)
if(NOT first STREQUAL "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
  message(FATAL_ERROR "copyright: not in the machine-readable format: ${first}")
endif()
foreach(line ${copyright_lines})
  if(NOT line MATCHES "^([A-Za-z-]+: |[A-Za-z-]+:$| .|$)")
    message(FATAL_ERROR "copyright: neither a field nor a continuation line: ${line}")
  endif()
endforeach()
file(READ "${root}/share/doc/vorlane/copyright" copyright)
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/../LICENSE" licence_lines)
list(REMOVE_AT licence_lines 0)  # the title
foreach(line "Copyright: 2026 the Vorlane authors" "License: Expat\n Copyright (c) 2026 the Vorlane authors\n"
             ${licence_lines} "zlib" "libdeflate" "Qt 6" "Lesser General Public License")
  string(FIND "${copyright}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "copyright: does not hold \"${line}\"")
  endif()
endforeach()

# The manual pages format without a warning.
find_program(GROFF groff)
if(GROFF)
  foreach(page vorlane-convert vorlane)
    if(EXISTS "${root}/share/man/man1/${page}.1")
      execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z "${root}/share/man/man1/${page}.1"
                      RESULT_VARIABLE result ERROR_VARIABLE out)
      if(NOT result EQUAL 0 OR out)
        message(FATAL_ERROR "${page}.1: ${out}")
      endif()
    endif()
  endforeach()
endif()

# Each icon is a PNG of the size its folder names.
if(GUI)
  foreach(size 16 32 48 64 128 256)
    file(READ "${root}/share/icons/hicolor/${size}x${size}/apps/vorlane.png" head LIMIT 24 HEX)
    string(SUBSTRING "${head}" 0 16 signature)
    string(SUBSTRING "${head}" 32 16 dimensions)
    math(EXPR hex_size "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" hex_size "${hex_size}")
    string(LENGTH "${hex_size}" digits)
    math(EXPR pad "8 - ${digits}")
    string(REPEAT "0" ${pad} zeros)
    set(side "${zeros}${hex_size}")
    if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT dimensions STREQUAL "${side}${side}")
      message(FATAL_ERROR "icon ${size}x${size} is not a ${size} x ${size} PNG (${head})")
    endif()
  endforeach()

  # The desktop entry, when the validator is there.
  find_program(VALIDATE desktop-file-validate)
  if(VALIDATE)
    execute_process(COMMAND ${VALIDATE} "${root}/share/applications/vorlane.desktop"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT result EQUAL 0 OR out MATCHES "error")
      message(FATAL_ERROR "desktop-file-validate: ${out}")
    endif()
  else()
    message(STATUS "desktop-file-validate not installed: the desktop entry was not validated")
  endif()

  # The MIME package, when the database tool is there: it must parse, and ".raw" must weigh less
  # than the default so the camera format keeps the name.
  find_program(UPDATE_MIME update-mime-database)
  if(UPDATE_MIME)
    execute_process(COMMAND ${UPDATE_MIME} "${root}/share/mime" RESULT_VARIABLE result ERROR_VARIABLE out)
    file(READ "${root}/share/mime/globs2" globs)
    foreach(line "10:image/x-tomb-raider-raw:*.raw" "50:image/x-tomb-raider-logo-pak:*.pak"
                 "50:image/x-tomb-raider-screen-pack:*.str" "50:image/x-tomb-raider-font:*.pc")
      string(FIND "${globs}" "${line}" at)
      if(NOT result EQUAL 0 OR at EQUAL -1)
        message(FATAL_ERROR "MIME package: ${line} not in the database (${out})")
      endif()
    endforeach()
    file(STRINGS "${root}/share/applications/vorlane.desktop" mime_line REGEX "^MimeType=")
    string(REGEX MATCHALL "[a-z]+/[a-z0-9.+-]+" entry_types "${mime_line}")
    # Besides the package's own types, BMP and PNG, the entry may open the types a desktop takes
    # our files for (learnt below where gio is there), else any type of the system's.
    set(others "")
    if(EXISTS /usr/share/mime/types)
      file(STRINGS /usr/share/mime/types others)
    endif()

    # How a desktop names our files with the package installed beside the system's own types, and
    # that the desktop entry is offered for each of those names: a logo PAK is ours by its bytes,
    # though "*.pak" also names PAK archives, whose name it leaves alone; a ".raw" keeps the camera
    # type's name (the package does not claim camera files), and the entry is offered for it.
    find_program(GIO gio)
    find_program(UPDATE_DESKTOP update-desktop-database)
    set(freedesktop /usr/share/mime/packages/freedesktop.org.xml)
    if(GIO AND UPDATE_DESKTOP AND EXISTS "${freedesktop}")
      set(xdg "${STAGE}-desktop")
      file(REMOVE_RECURSE "${xdg}")
      file(MAKE_DIRECTORY "${xdg}/home" "${xdg}/config" "${xdg}/files")
      file(COPY "${freedesktop}" "${root}/share/mime/packages/vorlane.xml" DESTINATION "${xdg}/share/mime/packages")
      file(COPY "${root}/share/applications/vorlane.desktop" DESTINATION "${xdg}/share/applications")
      execute_process(COMMAND ${UPDATE_MIME} "${xdg}/share/mime" RESULT_VARIABLE mime_result ERROR_QUIET)
      execute_process(COMMAND ${UPDATE_DESKTOP} "${xdg}/share/applications" RESULT_VARIABLE desktop_result)
      # The headerless kinds need only their length; the logo PAK is the installed tool's own.
      set(files "${xdg}/files")
      foreach(sample "logo.raw:393216" "sky.raw:196608" "font.pc:262144" "screens.str:614400")
        string(REPLACE ":" ";" sample "${sample}")
        list(GET sample 0 name)
        list(GET sample 1 length)
        string(REPEAT "A" ${length} bytes)
        file(WRITE "${files}/${name}" "${bytes}")
      endforeach()
      file(WRITE "${files}/archive.pak" "PACK, as the PAK archives of other games begin")
      execute_process(COMMAND "${root}/bin/vorlane-convert" "${files}/logo.raw" "${files}/UKLOGO.PAK"
                      RESULT_VARIABLE convert_result)
      if(NOT mime_result EQUAL 0 OR NOT desktop_result EQUAL 0 OR NOT convert_result EQUAL 0)
        message(FATAL_ERROR "desktop check: cannot set up ${xdg}")
      endif()
      set(in_desktop ${CMAKE_COMMAND} -E env "PATH=${root}/bin:$ENV{PATH}" "XDG_DATA_HOME=${xdg}/home"
                     "XDG_DATA_DIRS=${xdg}/share" "XDG_CONFIG_HOME=${xdg}/config" "XDG_CONFIG_DIRS=${xdg}/config"
                     GIO_USE_VFS=local)
      set(others "")
      foreach(sample "UKLOGO.PAK:image/x-tomb-raider-logo-pak" "logo.raw:image/x-panasonic-rw"
                     "sky.raw:image/x-panasonic-rw" "font.pc:image/x-tomb-raider-font"
                     "screens.str:image/x-tomb-raider-screen-pack" "archive.pak:application/x-pak")
        string(REPLACE ":" ";" sample "${sample}")
        list(GET sample 0 name)
        list(GET sample 1 expected)
        execute_process(COMMAND ${in_desktop} ${GIO} info -a standard::content-type "${files}/${name}"
                        OUTPUT_VARIABLE out ERROR_VARIABLE out)
        string(REGEX MATCH "content-type: ([^\n]+)" matched "${out}")
        if(NOT CMAKE_MATCH_1 STREQUAL expected)
          message(FATAL_ERROR "a desktop takes ${name} for ${CMAKE_MATCH_1}, not ${expected}: ${out}")
        endif()
        execute_process(COMMAND ${in_desktop} ${GIO} mime ${expected} OUTPUT_VARIABLE apps ERROR_VARIABLE apps)
        if(NOT apps MATCHES "Registered applications:[^:]*vorlane\\.desktop")
          message(FATAL_ERROR "the desktop does not offer Vorlane for ${name} (${expected}): ${apps}")
        endif()
        list(APPEND others ${expected})
      endforeach()
    else()
      message(STATUS "gio or update-desktop-database not installed: how a desktop names the files was not checked")
    endif()
    foreach(type ${entry_types})
      string(FIND "${globs}" ":${type}:" at)
      if(at EQUAL -1 AND NOT type MATCHES "^image/(bmp|png)$" AND NOT type IN_LIST others)
        message(FATAL_ERROR "the desktop entry opens ${type}, which is neither ours nor one our files are taken for")
      endif()
    endforeach()
  else()
    message(STATUS "update-mime-database not installed: the MIME package was not checked")
  endif()
endif()
# The thumbnailer entry, run as a thumbnailing service runs it.
if(GUI)
  include("${CMAKE_CURRENT_LIST_DIR}/check_thumbnailer.cmake")
endif()
message(STATUS "install layout as expected under ${root}")
