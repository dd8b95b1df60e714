# Fails when an include breaks the layers. Run with -DSOURCE_DIR.
# Its policies: GLOB_RECURSE follows no symbolic link (a Wine prefix in the build links to /).
cmake_minimum_required(VERSION 3.25)
# - The core's layers, bottom to top: game, draw, records, window, frame. A file includes
#   headers of its own layer and those below it; game/ includes nothing else of the project,
#   the others also the contract, platform/platform.h, and the classic desktop's shared rules,
#   platform/classic/.
# - The core includes no platform, toolkit, audio, POSIX or dlopen header: of the headers in
#   angle brackets, only the C++ standard library's (no ".h", no folder).
# - A host (platform/*) includes the contract, platform/classic/, platform/posix/ and its own
#   folder, never a header of the game; platform/classic/ includes only the contract.
# - A program (apps/*) includes the game, the contract and the headers of one host at most,
#   the one it is built with.
set(layers game draw records window frame)
set(bad "")

function(project_includes file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      list(APPEND found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(index 0)
foreach(layer IN LISTS layers)
  list(SUBLIST layers 0 ${index} below)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(f IN LISTS files)
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "[<\"/](windows|winuser|mmsystem|commctrl|gtk|gtkmm|gdk|glib|glibmm|cairo|SDL)[^ ]*[\">]"
         OR line MATCHES "[<\"](gtk|gdk|glib|cairo|SDL)"
         OR line MATCHES "<[^>]*[./][^>]*>")
        list(APPEND bad "${f}: a platform header: ${line}")
      endif()
    endforeach()
    project_includes(${f} included)
    foreach(header IN LISTS included)
      if(NOT header MATCHES "/")
        continue()  # an installed library's header, such as stb_image.h
      endif()
      string(REGEX MATCH "^[^/]+" folder "${header}")
      if(folder STREQUAL layer)
        continue()
      endif()
      if((header STREQUAL "platform/platform.h" OR header MATCHES "^platform/classic/")
         AND NOT layer STREQUAL "game")
        continue()
      endif()
      list(FIND below ${folder} lower)
      if(lower EQUAL -1)
        list(APPEND bad "${f}: ${layer}/ may not include ${header}")
      endif()
    endforeach()
  endforeach()
  math(EXPR index "${index} + 1")
endforeach()

file(GLOB hosts LIST_DIRECTORIES true ${SOURCE_DIR}/platform/*)
foreach(host IN LISTS hosts)
  if(NOT IS_DIRECTORY ${host})
    continue()
  endif()
  get_filename_component(name ${host} NAME)
  file(GLOB_RECURSE files ${host}/*.h ${host}/*.cpp)
  foreach(f IN LISTS files)
    project_includes(${f} included)
    foreach(header IN LISTS included)
      # The web host takes the GTK host's pure pieces (the classic desktop's rules) until they
      # have a folder of their own.
      if(name STREQUAL "web" AND header STREQUAL "platform/gtk/host_logic.h")
        continue()
      endif()
      set(shared "classic|posix|${name}")
      if(name STREQUAL "classic")
        set(shared "classic")
      endif()
      if(header MATCHES "^(game|draw|records|window|frame|apps|tests)/"
         OR (header MATCHES "^platform/" AND NOT header STREQUAL "platform/platform.h"
             AND NOT header MATCHES "^platform/(${shared})/"))
        list(APPEND bad "${f}: a host may not include ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

file(GLOB programs LIST_DIRECTORIES true ${SOURCE_DIR}/apps/*)
foreach(program IN LISTS programs)
  if(NOT IS_DIRECTORY ${program})
    continue()
  endif()
  file(GLOB_RECURSE files ${program}/*.h ${program}/*.cpp)
  foreach(f IN LISTS files)
    project_includes(${f} included)
    set(hosts "")
    foreach(header IN LISTS included)
      string(REGEX MATCH "^platform/([^/]+)/" host "${header}")
      if(host AND NOT host MATCHES "^platform/(classic|posix)/$")
        list(APPEND hosts ${host})
      elseif(header MATCHES "^tests/")
        list(APPEND bad "${f}: a program may not include ${header}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES hosts)
    list(LENGTH hosts count)
    if(count GREATER 1)
      string(JOIN ", " named ${hosts})
      list(APPEND bad "${f}: a program includes the headers of more than one host: ${named}")
    endif()
  endforeach()
endforeach()

# The core and its hosts link as plain layers: no static library has to be read twice.
file(GLOB_RECURSE lists ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/*.cmake)
foreach(f IN LISTS lists)
  if(f MATCHES "/build/" OR f STREQUAL CMAKE_CURRENT_LIST_FILE)
    continue()
  endif()
  file(STRINGS ${f} groups REGEX "LINK_GROUP")
  if(groups)
    list(APPEND bad "${f}: links with LINK_GROUP")
  endif()
endforeach()

if(bad)
  list(JOIN bad "\n" text)
  message(FATAL_ERROR "Includes break the layers:\n${text}")
endif()
message(STATUS "every include keeps the layers")
