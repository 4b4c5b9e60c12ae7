# What `cmake --install` lays out under the prefix (/usr/local unless told otherwise), and the
# Debian package CPack makes of it (scripts/package). The program finds its way from
# <prefix>/bin/stockade: the window module in <prefix>/lib/stockade, the assets in
# <prefix>/share/stockade (src/host/backends/window_module.cpp, src/host/assets.cpp), so the
# folders below are fixed, not those of GNUInstallDirs.
set(STOCKADE_APP_ID io.github.stockade_game.Stockade)
set(STOCKADE_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)

# The desktop's icons, drawn by artgen at the sizes of the hicolor theme's folders.
set(STOCKADE_ICON_SIZES 48 64 128 256)
set(STOCKADE_ICONS ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size ${STOCKADE_ICON_SIZES})
    list(APPEND icon_files ${STOCKADE_ICONS}/icon-${size}.png)
endforeach()
add_custom_command(
    OUTPUT ${icon_files}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${STOCKADE_ICONS}
    COMMAND artgen --icons ${STOCKADE_ICONS} ${STOCKADE_ICON_SIZES}
    DEPENDS artgen
    COMMENT "Drawing the desktop's icons")
add_custom_target(desktop_icons ALL DEPENDS ${icon_files})

install(TARGETS stockade stockade-path item_editor RUNTIME DESTINATION bin)
install(TARGETS stockade_window LIBRARY DESTINATION lib/stockade)
# The generated pictures and sounds and the hand-authored catalogues, in one folder.
install(DIRECTORY ${STOCKADE_GENERATED_ASSETS}/ ${CMAKE_SOURCE_DIR}/assets/ DESTINATION share/stockade)
install(FILES ${STOCKADE_PACKAGING}/stockade.desktop DESTINATION share/applications)
install(FILES ${STOCKADE_PACKAGING}/${STOCKADE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size ${STOCKADE_ICON_SIZES})
    install(FILES ${STOCKADE_ICONS}/icon-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
        RENAME ${STOCKADE_APP_ID}.png)
endforeach()
install(FILES ${STOCKADE_PACKAGING}/stockade.6 DESTINATION share/man/man6)

# --- The Debian package ---------------------------------------------------------------
# build/package/stockade_<version>_<arch>.deb; its Depends are what dpkg-shlibdeps finds the
# program and the window module linked against, and the font the game draws its text with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stockade)
set(CPACK_PACKAGE_VENDOR "The Stockade developers")
set(CPACK_PACKAGE_CONTACT "The Stockade developers <stockade-game@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "isometric base-building strategy game")
set(CPACK_PACKAGE_DESCRIPTION "Build a base on a 44 by 44 ground, collect gold and elixir, train sword
men and archers, and raid the enemy's stockade while its towers and cannons shoot back.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_SOURCE_DIR}/build/package)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://stockade-game.github.io/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_STRIP_FILES ON)
include(CPack)
