# Checks that includes run one way through the layers, and that the kinds keep to their interface.
# Run as: cmake -DSOURCE_DIR=<checkout> -P check_layers.cmake
#
#   system < core < codecs < kinds < files: an image unit includes from its own folder and those
#   below. Inside kinds/: a kind unit (one that includes neither the registry nor the rules)
#   includes of the kinds only the kind interface (kind.h) and its own header; the registry
#   includes of the kinds only the interface and the units; and nothing but the registry and the
#   unit itself includes a unit's header.
#   The desktop core (desktop/) includes only the image layer, itself and the C++ standard
#   library: no toolkit, no system header. The image layer and vorlane-convert (tools/) never
#   include the core; the front ends (app/ with Qt, win32/ with the Windows API) never include
#   each other. Nothing above the image layer names a kind (an `ik...` value of TImageKind): it
#   asks the registry and the image layer's rules, which know the kinds.
#   Within the core and each front end, no unit (a .h with its .cpp) includes itself back through
#   its siblings: a window's parts talk to it through an interface, not its header.
cmake_minimum_required(VERSION 3.20)

set(layers system core codecs kinds files)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/image/*.h" "${SOURCE_DIR}/image/*.cpp")
file(GLOB_RECURSE outside RELATIVE "${SOURCE_DIR}"
  "${SOURCE_DIR}/app/*.h" "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/desktop/*.h" "${SOURCE_DIR}/desktop/*.cpp"
  "${SOURCE_DIR}/win32/*.h" "${SOURCE_DIR}/win32/*.cpp" "${SOURCE_DIR}/tools/*.h" "${SOURCE_DIR}/tools/*.cpp")

# The headers of the C++ standard library (C++20, with the C library's <c...> forms).
set(standard_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath compare complex concepts condition_variable coroutine csetjmp csignal
  cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution
  filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
  istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
  ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
  sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
  type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

set(faults "")
function(fault text)
  set(faults "${faults}\n  ${text}" PARENT_SCOPE)
endfunction()

# The includes of a file written between `open` and `close` ("" for the project's own, <> for the
# system's and libraries'), as written between them.
function(includes_between file open close out)
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^#[ \t]*include[ \t]*${open}[^${close}]+${close}")
  set(found "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^#[ \t]*include[ \t]*${open}([^${close}]+)${close}.*" "\\1" path "${line}")
    list(APPEND found "${path}")
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The project includes of a file, as paths from the checkout.
function(includes_of file out)
  includes_between("${file}" "\"" "\"" found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The system and library includes of a file.
function(angle_includes_of file out)
  includes_between("${file}" "<" ">" found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Which kinds files are units: those that include neither the registry nor the rules.
set(units "")
foreach(file IN LISTS sources)
  if(file MATCHES "^image/kinds/([a-z_]+)\\.(h|cpp)$")
    set(stem "${CMAKE_MATCH_1}")
    if(stem MATCHES "^(kind|registry|rules)$")
      continue()
    endif()
    includes_of("${file}" incs)
    if(NOT "image/kinds/registry.h" IN_LIST incs AND NOT "image/kinds/rules.h" IN_LIST incs
       AND NOT stem IN_LIST units)
      # A unit's .cpp may include the registry through nothing else; its header decides with it.
      set(other "image/kinds/${stem}.cpp")
      if(file MATCHES "\\.h$" AND EXISTS "${SOURCE_DIR}/${other}")
        includes_of("${other}" otherIncs)
        if("image/kinds/registry.h" IN_LIST otherIncs OR "image/kinds/rules.h" IN_LIST otherIncs)
          continue()
        endif()
      endif()
      list(APPEND units "${stem}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES units)

foreach(file IN LISTS sources)
  if(NOT file MATCHES "^image/([a-z]+)/([a-z_]+)\\.(h|cpp)$")
    fault("${file}: every image unit lies in one of the folders ${layers}")
    continue()
  endif()
  set(folder "${CMAKE_MATCH_1}")
  set(stem "${CMAKE_MATCH_2}")
  list(FIND layers "${folder}" rank)
  if(rank LESS 0)
    fault("${file}: image/${folder} is not one of the folders ${layers}")
    continue()
  endif()
  includes_of("${file}" incs)
  foreach(inc IN LISTS incs)
    if(NOT inc MATCHES "^image/([a-z]+)/([a-z_]+)\\.h$")
      if(inc MATCHES "^image/")
        fault("${file} includes ${inc}, outside the layer folders")
      else()
        fault("${file} includes ${inc}, which lies above the image layer")
      endif()
      continue()
    endif()
    set(incFolder "${CMAKE_MATCH_1}")
    set(incStem "${CMAKE_MATCH_2}")
    list(FIND layers "${incFolder}" incRank)
    if(incRank GREATER rank)
      fault("${file} (${folder}) includes ${inc} (${incFolder}), a folder above it")
    endif()
    if(folder STREQUAL "kinds" AND incFolder STREQUAL "kinds" AND NOT incStem STREQUAL stem)
      if(stem IN_LIST units AND NOT incStem STREQUAL "kind")
        fault("${file} is a kind unit and includes ${inc}; units include only the kind interface")
      elseif(stem STREQUAL "registry" AND NOT incStem MATCHES "^(kind|registry)$" AND NOT incStem IN_LIST units)
        fault("${file} is the registry and includes ${inc}; the registry includes only the units")
      elseif(incStem IN_LIST units AND NOT stem STREQUAL "registry")
        fault("${file} includes the kind unit ${inc}; only the registry includes units")
      endif()
    endif()
  endforeach()
endforeach()

foreach(file IN LISTS outside)
  string(REGEX MATCH "^[a-z0-9]+" area "${file}")
  includes_of("${file}" incs)
  foreach(inc IN LISTS incs)
    if(inc MATCHES "^image/kinds/([a-z_]+)\\.h$")
      set(incStem "${CMAKE_MATCH_1}")
      if(incStem IN_LIST units)
        fault("${file} includes the kind unit ${inc}; only the registry includes units")
      endif()
    endif()
    if(area STREQUAL "desktop" AND NOT inc MATCHES "^(image|desktop)/")
      fault("${file} includes ${inc}; the desktop core includes only the image layer and itself")
    elseif(area STREQUAL "tools" AND inc MATCHES "^(desktop|app|win32)/")
      fault("${file} includes ${inc}; vorlane-convert stands on the image layer alone")
    elseif(area STREQUAL "app" AND inc MATCHES "^win32/")
      fault("${file} includes ${inc}; one front end never includes another")
    elseif(area STREQUAL "win32" AND inc MATCHES "^app/")
      fault("${file} includes ${inc}; one front end never includes another")
    endif()
  endforeach()
  # Kinds are known below: a branch on a kind here would be a rule one front end holds alone.
  file(STRINGS "${SOURCE_DIR}/${file}" namesKind REGEX "(^|[^A-Za-z0-9_])ik[A-Z][A-Za-z0-9]*")
  foreach(line IN LISTS namesKind)
    string(REGEX MATCH "ik[A-Z][A-Za-z0-9]*" kind "${line}")
    fault("${file} names the kind ${kind}; above the image layer only the registry's facts and rules tell kinds apart")
    break()
  endforeach()
  if(area STREQUAL "desktop")
    angle_includes_of("${file}" angles)
    foreach(inc IN LISTS angles)
      if(NOT inc IN_LIST standard_headers)
        fault("${file} includes <${inc}>; the desktop core includes no toolkit or system header")
      endif()
    endforeach()
  endif()
endforeach()

# No circles among the units of the core and of each front end. A unit is a file's folder and stem
# (Main.h and Main.cpp are one); the edges are the includes between the units of one folder.
foreach(area desktop app win32)
  set(areaUnits "")
  foreach(file IN LISTS outside)
    if(NOT file MATCHES "^${area}/([A-Za-z0-9_]+)\\.(h|cpp)$")
      continue()
    endif()
    set(unit "${area}/${CMAKE_MATCH_1}")
    list(APPEND areaUnits "${unit}")
    includes_of("${file}" incs)
    foreach(inc IN LISTS incs)
      if(inc MATCHES "^${area}/([A-Za-z0-9_]+)\\.h$")
        set(included "${area}/${CMAKE_MATCH_1}")
        if(NOT included STREQUAL unit)
          list(APPEND "next_${unit}" "${included}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES areaUnits)
  set(reported "")
  foreach(start IN LISTS areaUnits)
    # Breadth first from the unit, keeping how each unit was reached, until it is reached again.
    set(queue ${next_${start}})
    set(seen "")
    foreach(unit IN LISTS queue)
      set("from_${unit}" "${start}")
    endforeach()
    set(circle "")
    while(queue AND NOT circle)
      list(POP_FRONT queue unit)
      if(unit IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${unit}")
      foreach(next IN LISTS next_${unit})
        if(next STREQUAL start)
          set(circle "${unit}")
          break()
        endif()
        if(NOT next IN_LIST seen)
          if(NOT DEFINED "from_${next}")
            set("from_${next}" "${unit}")
          endif()
          list(APPEND queue "${next}")
        endif()
      endforeach()
    endwhile()
    if(circle AND NOT start IN_LIST reported)
      set(path "${start}")
      set(unit "${circle}")
      while(NOT unit STREQUAL start)
        list(PREPEND path "${unit}")
        list(APPEND reported "${unit}")
        set(unit "${from_${unit}}")
      endwhile()
      list(PREPEND path "${start}")
      list(JOIN path " -> " pathText)
      fault("${start} includes itself back, in a circle: ${pathText}")
      list(APPEND reported "${start}")
    endif()
    foreach(unit IN LISTS areaUnits)
      unset("from_${unit}")
    endforeach()
  endforeach()
endforeach()

# The image layer never reaches up into the core or a front end, by any kind of include.
foreach(file IN LISTS sources)
  angle_includes_of("${file}" angles)
  includes_of("${file}" incs)
  foreach(inc IN LISTS angles incs)
    if(inc MATCHES "^(desktop|app|win32)/")
      fault("${file} includes ${inc}; the image layer lies below the desktop core and the front ends")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes run the wrong way:${faults}")
endif()
list(JOIN units ", " unitText)
message(STATUS "Layers hold: system < core < codecs < kinds < files < desktop < app, win32; no unit of desktop, app or win32 includes itself back; kind units: ${unitText}")
