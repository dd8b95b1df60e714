# The numbers the web host and its page share are written once, in js.h's enums; this writes them
# into a JavaScript library of their own, $SnakeIs, for the page's side (library_*.js):
#   cmake -DHEADER=js.h -DOUTPUT=library_numbers.js -P js_numbers.cmake
# Every enumerator needs its value written out (NAME = NUMBER), as the page cannot count them.
cmake_minimum_required(VERSION 3.25)

file(READ ${HEADER} text)
string(REGEX REPLACE "//[^\n]*" "" text "${text}")
string(REGEX MATCHALL "enum[ \t\n]+[A-Za-z_][A-Za-z0-9_]*[^{;]*{[^}]*}" enums "${text}")
if(NOT enums)
  message(FATAL_ERROR "${HEADER} holds no enum for the page")
endif()

set(lines "")
set(seen "")
foreach(enum IN LISTS enums)
  string(REGEX MATCH "^enum[ \t\n]+([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*:[ \t\n]*int[ \t\n]*{([^}]*)}$"
         matched "${enum}")
  if(NOT matched)
    message(FATAL_ERROR "${HEADER}: an enum the page shares is written 'enum NAME : int {...}': "
                        "${enum}")
  endif()
  set(name ${CMAKE_MATCH_1})
  string(REPLACE "," ";" items "${CMAKE_MATCH_2}")
  string(APPEND lines "    // ${name}\n")
  foreach(item IN LISTS items)
    string(STRIP "${item}" item)
    if(item STREQUAL "")
      continue()
    endif()
    if(NOT item MATCHES "^([A-Za-z_][A-Za-z0-9_]*)[ \t\n]*=[ \t\n]*(-?[0-9]+)$")
      message(FATAL_ERROR "${HEADER}: ${name}'s '${item}' has no number written out")
    endif()
    if(CMAKE_MATCH_1 IN_LIST seen)
      message(FATAL_ERROR "${HEADER}: ${CMAKE_MATCH_1} is named twice")
    endif()
    list(APPEND seen ${CMAKE_MATCH_1})
    string(APPEND lines "    ${CMAKE_MATCH_1}: ${CMAKE_MATCH_2},\n")
  endforeach()
endforeach()

set(content "// Written by the build from platform/web/js.h (js_numbers.cmake): edit the header, not this.
// The numbers the web host and its page share, by the names js.h gives them.
mergeInto(LibraryManager.library, {
  $SnakeIs: {
${lines}  },
});
")
file(WRITE ${OUTPUT} "${content}")
