# Run by cpack on the package's files before it packs them: what only the Debian package has.
# Debian keeps games in /usr/games; the launcher finds the game from where it lies, one folder
# below the prefix, as it does in bin/ when installed by hand.
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
if(CPACK_SNAKE_BINDIR STREQUAL "bin")
  file(MAKE_DIRECTORY ${root}/games)
  file(RENAME ${root}/bin/snake ${root}/games/snake)
  file(GLOB left ${root}/bin/*)
  if(NOT left)
    file(REMOVE_RECURSE ${root}/bin)
  endif()
endif()
# lintian's overrides for the package, as Debian keeps them.
file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
file(COPY_FILE ${CPACK_SNAKE_SOURCE}/deb/lintian-overrides ${root}/share/lintian/overrides/snake)
file(CHMOD ${root}/share/lintian/overrides/snake PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)
# Programs and modules without the sections a player never needs, as Debian's own packages.
file(GLOB_RECURSE files LIST_DIRECTORIES false ${root}/*)
foreach(file IN LISTS files)
  file(READ ${file} magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46" AND NOT IS_SYMLINK ${file})
    execute_process(COMMAND ${CPACK_SNAKE_STRIP} --remove-section=.comment --remove-section=.note
                            ${file} COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
