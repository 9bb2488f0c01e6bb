# Included right after project() by the `fuzz` preset (CMAKE_PROJECT_INCLUDE): every library gets
# coverage instrumentation and the sanitizers, and the fuzz folder is added once the rest of the
# project has defined its libraries (its targets are defined in the top folder's scope).
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include ${CMAKE_SOURCE_DIR}/fuzz/FuzzTargets.cmake)
