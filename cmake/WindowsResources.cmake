# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows resources of Zorvane's executables, in one call per target:
#
#   zorvane_add_windows_resources(<target> DESCRIPTION <text>
#                                 [ICON <file.ico> | ICON_FROM_PNGS <small.png> [<larger.png>...]])
#
# compiles into <target> (with the RC compiler, windres for mingw-w64) a
# resource script holding
# - the application manifest (RT_MANIFEST, id 1): the ANSI code page is
#   UTF-8 (activeCodePage), so that the A functions the program calls take
#   and give every name in UTF-8 instead of turning what the local code page
#   cannot spell into '?'; paths may be longer than MAX_PATH where the system
#   allows it (longPathAware); Windows 10 and later are supported;
# - the version information Explorer shows: PROJECT_VERSION, product name,
#   DESCRIPTION, the original file name and the licence;
# - with ICON, that icon; with ICON_FROM_PNGS, an icon made at build time by
#   ImageMagick's `convert` from the PNGs given (each at its own size) and
#   from the first, the smallest, scaled down to 32, 24 and 16 pixels. The
#   icon's path is the target's property ZORVANE_WINDOWS_ICON.
# Elsewhere than on Windows the call does nothing.
include_guard(GLOBAL)

if(WIN32)
  enable_language(RC)
endif()

# Text for a string of a resource script: quotes doubled.
function(_zorvane_rc_string out text)
  string(REPLACE "\"" "\"\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(zorvane_add_windows_resources target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION;ICON" "ICON_FROM_PNGS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zorvane_add_windows_resources(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "zorvane_add_windows_resources(${target}): DESCRIPTION is required")
  endif()
  if(arg_ICON AND arg_ICON_FROM_PNGS)
    message(FATAL_ERROR "zorvane_add_windows_resources(${target}): ICON and ICON_FROM_PNGS exclude each other")
  endif()

  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(file_name "${output_name}${CMAKE_EXECUTABLE_SUFFIX}")

  # Four numbers for the binary version fields, missing parts 0.
  set(version_numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
                      ${PROJECT_VERSION_TWEAK})
  set(binary_version "")
  foreach(part IN LISTS version_numbers)
    if(part STREQUAL "")
      set(part 0)
    endif()
    list(APPEND binary_version ${part})
  endforeach()
  list(LENGTH binary_version parts)
  while(parts LESS 4)
    list(APPEND binary_version 0)
    math(EXPR parts "${parts} + 1")
  endwhile()
  list(JOIN binary_version "," version_commas)
  list(JOIN binary_version "." version_dots)

  set(manifest ${base}.manifest)
  file(CONFIGURE OUTPUT ${manifest} @ONLY CONTENT [=[
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<!-- Made by cmake/WindowsResources.cmake for @file_name@. -->
<assembly manifestVersion="1.0" xmlns="urn:schemas-microsoft-com:asm.v1">
  <assemblyIdentity type="win32" name="Zorvane.@output_name@" version="@version_dots@"/>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="asInvoker" uiAccess="false"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <!-- Windows 10 and 11 -->
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
    </application>
  </compatibility>
  <application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>
      <longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>
    </windowsSettings>
  </application>
</assembly>
]=])

  set(icon "")
  set(depends ${manifest})
  if(arg_ICON)
    get_filename_component(icon "${arg_ICON}" ABSOLUTE)
  elseif(arg_ICON_FROM_PNGS)
    find_program(ZORVANE_CONVERT_PROGRAM convert DOC "ImageMagick's convert, which makes the programs' icons")
    if(NOT ZORVANE_CONVERT_PROGRAM)
      message(FATAL_ERROR "zorvane_add_windows_resources(${target}): ImageMagick's convert is needed for "
                          "ICON_FROM_PNGS (scripts/setup installs it)")
    endif()
    set(pngs "")
    foreach(png IN LISTS arg_ICON_FROM_PNGS)
      get_filename_component(png "${png}" ABSOLUTE)
      list(APPEND pngs "${png}")
    endforeach()
    list(GET pngs 0 smallest)
    set(icon ${base}.ico)
    add_custom_command(OUTPUT ${icon}
      COMMAND ${ZORVANE_CONVERT_PROGRAM} ${pngs}
              "(" ${smallest} -resize 32x32 ")" "(" ${smallest} -resize 24x24 ")"
              "(" ${smallest} -resize 16x16 ")"
              ${icon}
      DEPENDS ${pngs}
      COMMENT "Making the icon of ${file_name}"
      VERBATIM)
    target_sources(${target} PRIVATE ${icon})
  endif()
  # The icon, for the installer to show beside the program's name.
  set_property(TARGET ${target} PROPERTY ZORVANE_WINDOWS_ICON "${icon}")
  set(icon_line "")
  if(icon)
    set(icon_line "1 ICON \"${icon}\"")
    list(APPEND depends ${icon})
  endif()

  _zorvane_rc_string(description "${arg_DESCRIPTION}")
  _zorvane_rc_string(product_version "${PROJECT_VERSION}")
  set(rc ${base}.rc)
  file(CONFIGURE OUTPUT ${rc} @ONLY CONTENT [=[
// Made by cmake/WindowsResources.cmake for @file_name@.
#include <winver.h>

// The application manifest: RT_MANIFEST (24), CREATEPROCESS_MANIFEST_RESOURCE_ID (1).
1 24 "@manifest@"

@icon_line@

1 VERSIONINFO
FILEVERSION @version_commas@
PRODUCTVERSION @version_commas@
FILEFLAGSMASK VS_FFI_FILEFLAGSMASK
FILEFLAGS 0
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    // U.S. English, Unicode
    BLOCK "040904B0"
    BEGIN
      VALUE "FileDescription", "@description@"
      VALUE "FileVersion", "@product_version@"
      VALUE "InternalName", "@output_name@"
      VALUE "LegalCopyright", "Copyright (C) the Zorvane developers. Licensed under GPL-3.0-or-later."
      VALUE "OriginalFilename", "@file_name@"
      VALUE "ProductName", "Zorvane"
      VALUE "ProductVersion", "@product_version@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]=])
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${depends}")
  target_sources(${target} PRIVATE ${rc})
endfunction()
