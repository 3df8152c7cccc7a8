# SPDX-License-Identifier: GPL-3.0-or-later
# Installation layout and the packages: on Windows a ZIP of the two programs
# with the licence and a short README, elsewhere two Debian packages from
# one build: zorvane-find (the command-line tool, which needs nothing but
# the C and C++ libraries) and zorvane (the window, with Qt and the fonts
# it draws with). One application id names the desktop file, the metainfo
# and the icon.
include(GNUInstallDirs)

set(ZORVANE_APP_ID org.zorvane.Zorvane)

# The Windows installer, zorvane-VERSION.msi in the build tree (target msi,
# built with the rest when msitools' wixl is there): the files the rules
# below install, stripped, installed from data/windows/zorvane.wxs into
# Program Files\Zorvane, with a Start Menu shortcut to the window and an
# entry under Installed apps. tests/packaging/check-msi.sh checks it.
function(zorvane_add_windows_installer)
  if(NOT TARGET zorvane)
    return()
  endif()
  find_program(ZORVANE_WIXL wixl DOC "msitools' wixl, which makes the Windows installer")
  if(NOT ZORVANE_WIXL)
    message(STATUS "wixl not found (Debian package wixl): no Windows installer")
    return()
  endif()
  # wixl takes the files it packs by paths relative to the folder it runs
  # in (it refuses absolute ones): it runs in the build tree.
  set(stage msi-stage)
  set(wxs ${PROJECT_SOURCE_DIR}/data/windows/zorvane.wxs)
  set(msi ${PROJECT_BINARY_DIR}/zorvane-${PROJECT_VERSION}.msi)
  get_target_property(icon zorvane ZORVANE_WINDOWS_ICON)
  if(NOT icon)
    message(FATAL_ERROR "The Windows installer shows zorvane.exe's icon, and zorvane has none")
  endif()
  file(RELATIVE_PATH relative_icon ${PROJECT_BINARY_DIR} ${icon})
  # One product code per version, made from it: see the .wxs.
  string(UUID product_code NAMESPACE 14950D41-E29D-4B68-9126-0E74C19F1DDA NAME "Zorvane ${PROJECT_VERSION} x64"
         TYPE SHA1 UPPER)
  add_custom_command(
    OUTPUT ${msi}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${ZORVANE_WIXL} --arch x64 -D Version=${PROJECT_VERSION} -D ProductCode=${product_code}
            -D SourceDir=${stage} -D IconFile=${relative_icon} -o ${msi} ${wxs}
    DEPENDS zorvane zorvane-find ${wxs} ${icon} ${PROJECT_SOURCE_DIR}/LICENSE
            ${PROJECT_SOURCE_DIR}/data/windows/README.txt
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Making the Windows installer zorvane-${PROJECT_VERSION}.msi"
    VERBATIM)
  add_custom_target(msi ALL DEPENDS ${msi})
  # Its test runs on the build machine, not under Wine, and installs it into
  # a Wine prefix of its own; it makes a newer version from the same files.
  if(ZORVANE_BUILD_TESTS)
    add_test(NAME packaging.msi
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/check-msi.sh ${msi} ${PROJECT_VERSION}
                     ${ZORVANE_WIXL} ${wxs} ${PROJECT_BINARY_DIR} ${stage} ${relative_icon} ${PROJECT_SOURCE_DIR})
    set_tests_properties(packaging.msi PROPERTIES TIMEOUT 600)
  endif()
endfunction()

if(WIN32)
  # Everything side by side in the ZIP's one folder: the programs are
  # static and need no DLL.
  install(TARGETS zorvane-find RUNTIME DESTINATION .)
  if(TARGET zorvane)
    install(TARGETS zorvane RUNTIME DESTINATION .)
  endif()
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES data/windows/README.txt DESTINATION .)
  zorvane_add_windows_installer()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME zorvane)
  set(CPACK_PACKAGE_FILE_NAME zorvane-${PROJECT_VERSION}-windows-x64)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

# What goes where on Debian: each file in the component of the package
# that ships it. The tool's component holds nothing of Qt, so that
# zorvane-find can be installed without it.
install(TARGETS zorvane-find RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT find)
if(TARGET zorvane)
  install(TARGETS zorvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  install(FILES data/${ZORVANE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT window)
  install(FILES data/${ZORVANE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT window)
  install(FILES data/icons/${ZORVANE_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          COMPONENT window)
  install(FILES data/icons/${ZORVANE_APP_ID}-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
          RENAME ${ZORVANE_APP_ID}.png COMPONENT window)
  install(FILES data/icons/${ZORVANE_APP_ID}-256.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
          RENAME ${ZORVANE_APP_ID}.png COMPONENT window)
endif()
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

install(FILES ${ZORVANE_COMPRESSED_DIR}/zorvane-find.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT find)
if(TARGET zorvane)
  install(FILES ${ZORVANE_COMPRESSED_DIR}/zorvane.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT window)
endif()
# Every Debian package carries its own copyright file and changelog.
install(FILES ${ZORVANE_COMPRESSED_DIR}/changelog.gz data/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvane-find COMPONENT find)
if(TARGET zorvane)
  install(FILES ${ZORVANE_COMPRESSED_DIR}/changelog.gz data/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zorvane COMPONENT window)
endif()

# Completions of zorvane-find, where each shell looks for them.
install(FILES data/completions/zorvane-find.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zorvane-find COMPONENT find)
install(FILES data/completions/_zorvane-find DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions
        COMPONENT find)
install(FILES data/completions/zorvane-find.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d
        COMPONENT find)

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

# One package per component. The synopsis is the first line of each
# package's own description, so no common summary is set: CPack would put
# it in front of both.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL find)
set(CPACK_PACKAGE_NAME zorvane)
set(CPACK_PACKAGE_VENDOR "The Zorvane developers")
set(CPACK_PACKAGE_CONTACT "The Zorvane developers <developers@zorvane.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zorvane.example")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Each package's Depends come from its own binaries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FIND_PACKAGE_NAME zorvane-find)
set(CPACK_DEBIAN_FIND_DESCRIPTION
    "find files by name below a directory, from a terminal\nzorvane-find walks a directory and everything below it, depth first, and\nprints the full path of every file whose name matches a mask, one per\nline or NUL-terminated. It is the command-line tool of Zorvane and needs\nno graphical libraries.")

if(TARGET zorvane)
  list(APPEND CPACK_COMPONENTS_ALL window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME zorvane)
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION
      "find files by name below a directory, in a window\nZorvane walks a directory and everything below it, depth first, and lists\nthe full path of every file whose name matches a mask. Pick a volume and\na directory in its tree, type a mask, press Search. The same search from\na terminal is in the package zorvane-find.")
  # Beside its libraries the window needs:
  # - a platform plugin, without which Qt opens no window (libqt6gui6
  #   only recommends it);
  # - a CJK font, for its Chinese captions;
  # - a font with Unicode's Control Pictures (U+2400 to U+2421, and U+2424
  #   for NEL), the pictures in which it shows control characters in names.
  #   Each of these has them all (FreeSans, FreeSerif and FreeMono among
  #   the free fonts); DejaVu, the usual default, and the Noto fonts have
  #   none.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
      "qt6-qpa-plugins, fonts-wqy-microhei | fonts-noto-cjk, fonts-symbola | fonts-freefont-ttf")
  # What the tree tells screen readers goes through Qt's private API, which
  # holds for the Qt it was built against only (Debian's libqt6core6
  # provides qt6-base-abi for that).
  get_property(qt_private_version GLOBAL PROPERTY ZORVANE_QT_PRIVATE_VERSION)
  if(qt_private_version)
    string(APPEND CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS ", qt6-base-abi (= ${qt_private_version})")
  endif()
  set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS zorvane-find)
endif()
include(CPack)
