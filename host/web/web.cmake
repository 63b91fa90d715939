# The web build (emscripten): the program as build-web/web/sonoprobe.{js,wasm} with the page
# (index.html, the worklet) beside it, and the worklet's chip as build-web/web/chip.wasm.
# Included by CMakeLists.txt after the layers when EMSCRIPTEN is set.
set(SONOPROBE_WEB_DIR ${CMAKE_BINARY_DIR}/web)
set(SONOPROBE_WEB_SRC ${CMAKE_SOURCE_DIR}/host/web)
file(MAKE_DIRECTORY ${SONOPROBE_WEB_DIR})

# The blocking loop yields to the browser through ASYNCIFY, at the host's waits only.
add_executable(sonoprobe ${CMAKE_SOURCE_DIR}/app/main_web.cpp)
target_link_libraries(sonoprobe PRIVATE sonoprobe_app sonoprobe_host_web)
target_link_options(sonoprobe PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=[FS,UTF8ToString] -sMODULARIZE=0 -lidbfs.js
  --pre-js ${SONOPROBE_WEB_SRC}/sonoprobe.js)
set_target_properties(sonoprobe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SONOPROBE_WEB_DIR}
  LINK_DEPENDS ${SONOPROBE_WEB_SRC}/sonoprobe.js)
file(APPEND ${SONOPROBE_LAYER_FILE} "list(APPEND LAYERS program_web)\n" "set(LAYER_program_web_FOLDER app)\n"
     "set(LAYER_program_web_USES app host_web)\n" "set(LAYER_program_web_SOURCES main_web.cpp)\n")

# The worklet's chip: the OPL2 model alone, a wasm with no imports.
add_executable(chip_worklet ${SONOPROBE_WEB_SRC}/chip_worklet.cpp)
target_link_libraries(chip_worklet PRIVATE sonoprobe_chip)
target_link_options(chip_worklet PRIVATE -sSTANDALONE_WASM --no-entry -sINITIAL_MEMORY=1048576
                    -sTOTAL_STACK=65536 -sERROR_ON_UNDEFINED_SYMBOLS=1)
set_target_properties(chip_worklet PROPERTIES OUTPUT_NAME chip SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${SONOPROBE_WEB_DIR})

# The page's own files, copied beside the program.
foreach(page_file index.html worklet.js)
  configure_file(${SONOPROBE_WEB_SRC}/${page_file} ${SONOPROBE_WEB_DIR}/${page_file} COPYONLY)
endforeach()

# The unit tests that need no native tool under node, with the host's own files (NODERAWFS):
# build-web/unit_tests.js, run by tests/web/node_units.test.mjs. Left out: the files whose tests
# need cairo, CUPS, SDL, libpng or child processes - the tools, printing, death tests (fork).
set(SONOPROBE_NATIVE_ONLY_TESTS tools/gen_tools_tests.cpp program/monkey_tests.cpp analysis/print_tests.cpp
    program/robust_files_tests.cpp program/robust_run_tests.cpp formats/opl_render_tests.cpp app/keys_tests.cpp
    dos/memory_tests.cpp runtime/session_tests.cpp runtime/script_tests.cpp xview/xview_block_tests.cpp
    xview/xview_view_tests.cpp bgi/png_stored_tests.cpp program/robust_input_tests.cpp)
if(EXISTS /usr/src/googletest/googletest/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  file(GLOB SONOPROBE_NODE_TESTS RELATIVE ${CMAKE_SOURCE_DIR}/tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/*_tests.cpp)
  list(FILTER SONOPROBE_NODE_TESTS EXCLUDE REGEX "_sdl_tests\\.cpp$")
  list(REMOVE_ITEM SONOPROBE_NODE_TESTS ${SONOPROBE_NATIVE_ONLY_TESTS})
  list(TRANSFORM SONOPROBE_NODE_TESTS PREPEND ${CMAKE_SOURCE_DIR}/tests/)
  add_executable(unit_tests ${SONOPROBE_NODE_TESTS} ${CMAKE_SOURCE_DIR}/tests/web/node_stubs.cpp)
  target_link_libraries(unit_tests PRIVATE sonoprobe_app sonoprobe_testbench gtest gmock gtest_main)
  target_compile_definitions(unit_tests PRIVATE SONOPROBE_VERSION="${PROJECT_VERSION}"
    SONOPROBE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" SONOPROBE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_options(unit_tests PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1
                      -sEXIT_RUNTIME=1 -sTOTAL_STACK=1048576)
endif()
