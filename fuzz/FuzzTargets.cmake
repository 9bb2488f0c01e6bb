# libFuzzer targets, built by the `fuzz` preset only (clang, -fsanitize=fuzzer,address,undefined).
# The libraries they reach are instrumented for coverage by the preset's flags; each target adds
# libFuzzer's driver. scripts/fuzz runs one, scripts/fuzz-all each for a bounded time.
set(fuzz_targets SceneData GltfImport TerrainFiles NavMeshFile WavFile PreferenceStore)
add_custom_target(fuzz_all)
foreach(name IN LISTS fuzz_targets)
    add_executable(fuzz_${name} ${CMAKE_CURRENT_LIST_DIR}/targets/${name}.cpp)
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(fuzz_${name} PRIVATE dinogrove_game)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all fuzz_${name})
endforeach()
