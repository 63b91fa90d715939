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
