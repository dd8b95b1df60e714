# Writes the page's service worker, SITE/sw.js, from TEMPLATE (apps/web/sw.js), once every other
# file of the site is in place:
#
#   cmake -DSITE=build/web/site -DTEMPLATE=apps/web/sw.js -P apps/web/service_worker.cmake
#
# Its build name is a hash of every file of the site and of the worker's own code: any change
# that reaches the published folder gives a new name, so browsers install the new build and drop
# the old. The files kept are every file of the folder but the worker; the music, which files.json
# names apart (the page needs it only later), is kept once the page fetches it, not installed, and
# its SHA-256 goes with it, so that only this build's music is kept.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SITE OR NOT DEFINED TEMPLATE)
  message(FATAL_ERROR "usage: cmake -DSITE=DIR -DTEMPLATE=sw.js -P service_worker.cmake")
endif()

file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM found sw.js)
list(SORT found)

set(later)
if(EXISTS ${SITE}/files.json)
  file(READ ${SITE}/files.json listing)
  string(JSON music ERROR_VARIABLE no_music GET "${listing}" music)
  if(NOT no_music AND music IN_LIST found)
    list(APPEND later ${music})
  endif()
endif()

set(hashed "")
set(SNAKE_KEPT "")
set(SNAKE_LATER "")
foreach(name IN LISTS found)
  # Written into the worker as JavaScript strings and compared with URL paths as they are.
  if(NOT name MATCHES "^[A-Za-z0-9_./-]+$")
    message(FATAL_ERROR "${SITE}/${name}: a file of the site needs a plain name (letters, digits, . _ - /)")
  endif()
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND hashed "${name} ${digest}\n")
  if(name IN_LIST later)
    string(APPEND SNAKE_LATER "\n  ['${name}', '${digest}'],")
  else()
    string(APPEND SNAKE_KEPT "\n  '${name}',")
  endif()
endforeach()
set(SNAKE_KEPT "[${SNAKE_KEPT}\n]")
set(SNAKE_LATER "[${SNAKE_LATER}\n]")
file(SHA256 ${TEMPLATE} digest)
string(APPEND hashed "sw.js ${digest}\n")
string(SHA256 build "${hashed}")
string(SUBSTRING ${build} 0 16 SNAKE_BUILD)

configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
