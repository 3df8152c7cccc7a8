# SPDX-License-Identifier: GPL-3.0-or-later
# The layers of src/ as the compiler sees them. Every header is included by
# its folder ("platform/wildcard.h"), and each library gets include roots of
# its own in the build tree that hold that one folder:
# - include/<folder>/exported/<folder>/: links to the headers the library
#   names as its interface, for everything that links the library;
# - include/<folder>/own/<folder>: a link to the whole source folder, for the
#   library's own sources (and its program, with zorvane_layer_member).
# An include that runs up or sideways, into a layer the library does not
# link, or into another layer's internals, then finds no file. Tests,
# benchmarks and fuzzers may reach every header: zorvane_internals.
add_library(zorvane_internals INTERFACE)

function(zorvane_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXPORTS")
  set(source ${PROJECT_SOURCE_DIR}/src/${folder})
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  # Made anew at each configuration, so that a header taken out of the
  # interface is gone from it.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/own ${root}/exported/${folder})
  file(CREATE_LINK ${source} ${root}/own/${folder} SYMBOLIC)
  foreach(header IN LISTS arg_EXPORTS)
    if(NOT EXISTS ${source}/${header})
      message(FATAL_ERROR "${target} exports ${folder}/${header}, which does not exist")
    endif()
    file(CREATE_LINK ${source}/${header} ${root}/exported/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root}/own PUBLIC ${root}/exported)
  target_include_directories(zorvane_internals INTERFACE ${root}/own)
endfunction()

# A program built from the layer's folder (its main.cpp) sees the layer's
# own headers, as the layer's library does.
function(zorvane_layer_member target folder)
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/include/${folder}/own)
endfunction()
