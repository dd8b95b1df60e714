# Writes every asset from tools/ into a fresh folder and fails when any file
# differs by a byte from the one committed. Run with -DPYTHON, -DSOURCE_DIR
# and -DWORK_DIR.
set(files
    res/sys.bmp res/snake.bmp res/dial.bmp res/france.ico
    sound/pop.wav sound/end.wav sound/tankyou.wav sound/music.mid
    docs/images/preview.png docs/images/contact_sheet.png)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/tools/make_assets.py --out ${WORK_DIR} --preview
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tools/make_assets.py failed (${result}):\n${errors}")
endif()

set(stale)
foreach(f IN LISTS files)
  if(NOT EXISTS ${SOURCE_DIR}/${f})
    list(APPEND stale "${f} (not committed)")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${f} ${WORK_DIR}/${f}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    list(APPEND stale ${f})
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n  " listed)
  message(FATAL_ERROR "These files differ from what their sources give:\n  ${listed}\n"
                      "Run: python3 tools/make_assets.py --preview  and commit the result.")
endif()
message(STATUS "every asset file match their sources")
