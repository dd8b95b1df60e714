# The Debian package of the desktop game, built by `cpack --preset deb` (or `cpack -G DEB` in a
# build folder) from what `cmake --install` puts in place, under /usr, with the copyright file
# and changelog Debian asks for. The run-time dependencies are computed by dpkg-shlibdeps from
# every program and shared object in the package, so a module the game loads with dlopen is
# covered as long as it is installed; the General MIDI soundfont the music is played with is
# recommended (without one the music is silent and the game plays on).

# The version is the newest release in the metainfo file (the one software centres show).
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${SNAKE_APP_ID}.metainfo.xml snake_metainfo)
if(NOT snake_metainfo MATCHES "<release version=\"([^\"]+)\"")
  message(FATAL_ERROR "${SNAKE_APP_ID}.metainfo.xml names no release")
endif()
set(SNAKE_VERSION ${CMAKE_MATCH_1})

# Who answers for the package: set it to your own name and address before you upload one.
set(SNAKE_MAINTAINER "Snake developers <snakegame@users.noreply.github.com>"
    CACHE STRING "The Debian package's maintainer, as \"Name <address>\"")

# The changelog with the maintainer, compressed as Debian wants it, and the copyright file.
set(SNAKE_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog)
configure_file(deb/changelog.in ${SNAKE_CHANGELOG}.text @ONLY)
add_custom_command(OUTPUT ${SNAKE_CHANGELOG}.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${SNAKE_CHANGELOG}.text ${SNAKE_CHANGELOG}
                   COMMAND gzip -9nf ${SNAKE_CHANGELOG}
                   DEPENDS ${SNAKE_CHANGELOG}.text
                   COMMENT "Compressing the changelog")
add_custom_target(snake-changelog ALL DEPENDS ${SNAKE_CHANGELOG}.gz)
install(FILES deb/copyright ${SNAKE_CHANGELOG}.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Everything `cmake --install` puts in place, to build before packaging without the tests
# (cmake --build --preset release --target snake-files); a module the game loads at run time
# belongs here too.
add_custom_target(snake-files DEPENDS snake snake-audio snake-music snake-pad snake-soundfont
                  snake-icon snake-man snake-changelog)

set(CPACK_PACKAGE_NAME snake)
set(CPACK_PACKAGE_VERSION ${SNAKE_VERSION})
set(CPACK_PACKAGE_VENDOR "Snake developers")
set(CPACK_PACKAGE_CONTACT "${SNAKE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop snake game with five kinds of apple")
set(CPACK_PACKAGE_DESCRIPTION
    "Steer a growing snake to the apples with the arrow keys, in the style of the
late-1990s shareware classics: a board of 32 by 28 cells, spoiled old apples
that cost half the score, an optional maze, three speeds, a best score kept
from game to game, wave sounds and MIDI music.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# What only the package has: the launcher in /usr/games, programs stripped as Debian does.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb/stage.cmake)
set(CPACK_SNAKE_SOURCE ${CMAKE_CURRENT_SOURCE_DIR})
set(CPACK_SNAKE_STRIP ${CMAKE_STRIP})
set(CPACK_SNAKE_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Both register /usr/share/sounds/sf2/default-GM.sf2, the soundfont the game looks for.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
