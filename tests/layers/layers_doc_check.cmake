# The layer table of docs/ARCHITECTURE.md against the build's own layer list (layers.cmake,
# written by CMakeLists.txt): every library of the build has its row, with its folder and
# exactly the layers it uses, and every row names a library of the build (or says it belongs to
# the other build: "(web build only)", "(desktop build only)"). Run by ctest:
#   cmake -DLAYERS=<build>/layers.cmake -DDOC=<source>/docs/ARCHITECTURE.md -P tests/layers/layers_doc_check.cmake
cmake_minimum_required(VERSION 3.20)
set(layer_file ${LAYERS})
set(LAYERS "")   # the file appends each layer to this list
include(${layer_file})

# A row: | layer | `folder/` | `sonoprobe_name` [note] | what lives there | uses |
file(STRINGS ${DOC} rows REGEX "^\\| [^|]+ \\| `[^`]+/` \\| `sonoprobe_[a-z_]+`")
set(faults 0)
set(documented "")
foreach(row ${rows})
  string(REGEX REPLACE "^\\| [^|]+ \\| `([^`]+)/` \\| `sonoprobe_([a-z_]+)`([^|]*)\\|.*\\| ([^|]+) \\|$"
         "\\1;\\2;\\3;\\4" fields "${row}")
  list(GET fields 0 folder)
  list(GET fields 1 name)
  list(GET fields 2 note)
  list(GET fields 3 uses_text)
  list(APPEND documented ${name})
  if(NOT name IN_LIST LAYERS)
    if(NOT note MATCHES "build only")
      message(SEND_ERROR "docs: sonoprobe_${name} is no layer of the build")
      math(EXPR faults "${faults} + 1")
    endif()
    continue()
  endif()
  if(NOT folder STREQUAL LAYER_${name}_FOLDER)
    message(SEND_ERROR "docs: sonoprobe_${name} in ${folder}/, the build has ${LAYER_${name}_FOLDER}/")
    math(EXPR faults "${faults} + 1")
  endif()
  # "a, b, c", or "-" for none; a note in brackets (a library outside the layers) is left out.
  string(REGEX REPLACE "\\([^)]*\\)" "" uses_text "${uses_text}")
  string(REGEX REPLACE "[ -]" "" uses_text "${uses_text}")
  string(REPLACE "," ";" doc_uses "${uses_text}")
  set(build_uses ${LAYER_${name}_USES})
  list(SORT doc_uses)
  list(SORT build_uses)
  if(NOT "${doc_uses}" STREQUAL "${build_uses}")
    message(SEND_ERROR "docs: sonoprobe_${name} uses '${doc_uses}', the build says '${build_uses}'")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

# The programs' entries (program, program_web) are no libraries and have no row.
foreach(layer ${LAYERS})
  if(layer MATCHES "^program" OR layer IN_LIST documented)
    continue()
  endif()
  message(SEND_ERROR "docs: the layer sonoprobe_${layer} (${LAYER_${layer}_FOLDER}/) has no row")
  math(EXPR faults "${faults} + 1")
endforeach()
list(LENGTH rows count)
if(faults EQUAL 0)
  message(STATUS "layers: the ${count} rows of the document match the build")
endif()
