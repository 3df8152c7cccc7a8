# SPDX-License-Identifier: GPL-3.0-or-later
# Installation layout and the packages: on Windows a ZIP of the two programs
# with the licence and a short README, elsewhere the Debian package. One
# application id names the desktop file, the metainfo and the icon.
include(GNUInstallDirs)

set(ZORVANE_APP_ID org.zorvane.Zorvane)

if(WIN32)
  # Everything side by side in the ZIP's one folder: the programs are
  # static and need no DLL.
  install(TARGETS zorvane-find RUNTIME DESTINATION .)
  if(TARGET zorvane)
    install(TARGETS zorvane RUNTIME DESTINATION .)
  endif()
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES data/windows/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME zorvane)
  set(CPACK_PACKAGE_FILE_NAME zorvane-${PROJECT_VERSION}-windows-x64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

install(TARGETS zorvane-find RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET zorvane)
  install(TARGETS zorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES data/${ZORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/${ZORVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/icons/${ZORVANE_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/icons/${ZORVANE_APP_ID}-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME ${ZORVANE_APP_ID}.png)
install(FILES data/icons/${ZORVANE_APP_ID}-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
        RENAME ${ZORVANE_APP_ID}.png)
# The Debian layout: man pages and the changelog compressed, and the
# copyright file beside the changelog. gzip -n leaves out the name and
# the time, so the same sources give the same package.
find_program(ZORVANE_GZIP gzip REQUIRED)
set(ZORVANE_COMPRESSED_DIR ${PROJECT_BINARY_DIR}/compressed)
set(ZORVANE_COMPRESSED_FILES)
# zorvane_gzip(SOURCE NAME): NAME.gz in the build tree from data/SOURCE.
function(zorvane_gzip source name)
  set(copy ${ZORVANE_COMPRESSED_DIR}/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/${source} ${copy}
    COMMAND ${ZORVANE_GZIP} -9nf ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/${source}
    VERBATIM)
  set(ZORVANE_COMPRESSED_FILES ${ZORVANE_COMPRESSED_FILES} ${copy}.gz PARENT_SCOPE)
endfunction()
zorvane_gzip(zorvane-find.1 zorvane-find.1)
zorvane_gzip(zorvane.1 zorvane.1)
zorvane_gzip(changelog changelog)
add_custom_target(zorvane_compressed_data ALL DEPENDS ${ZORVANE_COMPRESSED_FILES})

install(FILES ${ZORVANE_COMPRESSED_DIR}/zorvane-find.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(TARGET zorvane)
  install(FILES ${ZORVANE_COMPRESSED_DIR}/zorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${ZORVANE_COMPRESSED_DIR}/changelog.gz data/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvane)

# Completions of zorvane-find, where each shell looks for them.
install(FILES data/completions/zorvane-find.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zorvane-find)
install(FILES data/completions/_zorvane-find DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES data/completions/zorvane-find.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The Debian package is checked by lintian (tests/packaging/check-deb.sh):
# no errors, no warnings. The informational tags it still gives are these:
# - binary-has-unneeded-section .comment: the compiler's and the C
#   library's version notes; CPack's strip keeps them, and they take a few
#   hundred bytes.
# - hardening-no-fortify-functions: the build takes the compiler's own
#   flags, not dpkg-buildflags' -D_FORTIFY_SOURCE=2; the code keeps its
#   text in std::string, not in the fixed C buffers that the fortified
#   functions guard.
# Every library is resolved at start-up (bindnow, lintian's
# hardening-no-bindnow), so the relocation tables can be read-only from then
# on.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(zorvane-find PRIVATE LINKER:-z,relro,-z,now)
  if(TARGET zorvane)
    target_link_options(zorvane PRIVATE LINKER:-z,relro,-z,now)
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvane)
set(CPACK_PACKAGE_VENDOR "The Zorvane developers")
set(CPACK_PACKAGE_CONTACT "The Zorvane developers <developers@zorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files by name below a directory")
set(CPACK_PACKAGE_DESCRIPTION
    "Zorvane walks a directory and everything below it, depth first, and lists\nthe full path of every file whose name matches a mask. It comes as a\ndesktop window (zorvane) and a command-line tool (zorvane-find).")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zorvane.example")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
if(TARGET zorvane)
  # Without a platform plugin Qt cannot open a window; libqt6gui6 only
  # recommends it.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  # The window's Chinese captions need a CJK font.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
endif()
include(CPack)
