# Makes the Windows package: ZIP with a folder Snake\ holding snake.exe, the players' texts
# (README.txt, LICENSE.txt) and the game's pictures and sounds (FILES, as the source tree
# names them), nothing else. Run with -DEXE -DTEXTS -DSOURCE -DSTAGE -DZIP -DFILES.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/Snake)
file(COPY ${EXE} ${TEXTS} DESTINATION ${STAGE}/Snake)
set(members Snake/snake.exe)
foreach(text IN LISTS TEXTS)
  get_filename_component(name ${text} NAME)
  list(APPEND members Snake/${name})
endforeach()
foreach(name IN LISTS FILES)
  get_filename_component(folder ${name} DIRECTORY)
  file(COPY ${SOURCE}/${name} DESTINATION ${STAGE}/Snake/${folder})
  list(APPEND members Snake/${name})
endforeach()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${members}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not make ${ZIP}")
endif()
