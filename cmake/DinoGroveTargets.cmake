# Helpers shared by the folder CMake files. Sources are globbed per folder so that
# adding a file never means editing a list; each service stays its own library.
function(dinogrove_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES_IN;DEPS;PRIVATE_DEPS" ${ARGN})
    set(sources)
    foreach(dir IN LISTS ARG_SOURCES_IN)
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# One GoogleTest executable per test folder, registered with ctest.
function(dinogrove_test_suite name dir)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE DINOGROVE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                               DINOGROVE_BINARY_DIR="${PROJECT_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
