# Shows that the layer check refuses what it is there to refuse: plants one wrong include at a time
# in a copy of the tree and expects the check to fail naming it, and the unplanted copy to pass.
# Run as: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder> -P check_layers_plants.cmake
cmake_minimum_required(VERSION 3.20)

set(copy "${WORK_DIR}/layer-plants")
file(REMOVE_RECURSE "${copy}")
foreach(folder image desktop app win32 tools)
  if(EXISTS "${SOURCE_DIR}/${folder}")
    file(COPY "${SOURCE_DIR}/${folder}" DESTINATION "${copy}" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
  endif()
endforeach()

function(run_check out)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${copy} -P ${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out} "${result};${output}" PARENT_SCOPE)
endfunction()

run_check(clean)
list(GET clean 0 cleanResult)
if(NOT cleanResult EQUAL 0)
  message(FATAL_ERROR "The unplanted tree fails the layer check:\n${clean}")
endif()

# file to plant in | the include | what the check must name
set(plants
  "desktop/layout.h|#include <QWidget>|includes <QWidget>"
  "desktop/document.cpp|#include <windows.h>|includes <windows.h>"
  "desktop/commands.cpp|#include \"app/Main.h\"|includes app/Main.h"
  "image/kinds/rules.h|#include \"desktop/layout.h\"|includes desktop/layout.h"
  "tools/vorlane-convert/convert_jobs.h|#include \"desktop/document.h\"|includes desktop/document.h"
  "app/Main.h|#include \"win32/main_window.h\"|includes win32/main_window.h"
  "desktop/commands.cpp|const bool planted = kind == ikFontPc|names the kind ikFontPc"
  "tools/vorlane-convert/main.cpp|const auto planted = ikBmp|names the kind ikBmp"
  "win32/image_area.h|#include \"win32/Main.h\"|win32/Main -> win32/image_area -> win32/Main"
  "win32/status_bar.cpp|#include \"win32/Main.h\"|win32/Main -> win32/status_bar -> win32/Main"
  "desktop/view_aids.cpp|#include \"desktop/view_controller.h\"|in a circle")
foreach(plant IN LISTS plants)
  string(REPLACE "|" ";" parts "${plant}")
  list(GET parts 0 target)
  list(GET parts 1 line)
  list(GET parts 2 said)
  if(NOT EXISTS "${copy}/${target}")
    message(FATAL_ERROR "No ${target} to plant in")
  endif()
  file(READ "${copy}/${target}" original)
  file(APPEND "${copy}/${target}" "${line}\n")
  run_check(planted)
  file(WRITE "${copy}/${target}" "${original}")
  list(GET planted 0 plantedResult)
  string(FIND "${planted}" "${said}" at)
  if(plantedResult EQUAL 0 OR at EQUAL -1)
    message(FATAL_ERROR "The layer check let through ${line} in ${target}:\n${planted}")
  endif()
endforeach()
file(REMOVE_RECURSE "${copy}")
message(STATUS "The layer check refuses every planted include")
