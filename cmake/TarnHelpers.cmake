# Shared build helpers: unit test binaries, fuzz targets and benchmarks.

# tarn_add_test(NAME SOURCES ... LIBS ...): one GoogleTest binary run by CTest as one test.
function(tarn_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # GCC 12 reports false "maybe uninitialized" warnings inside <regex> when sanitizers are on.
        target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TARN_BUILD_DIR=${CMAKE_BINARY_DIR}"
                                            LABELS "${T_LABELS}")
endfunction()

# tarn_add_fuzzer(NAME SOURCE CORPUS LIBS ...): with TARN_FUZZ a libFuzzer binary; otherwise a
# plain driver that replays the checked-in corpus, run by CTest as a regression test.
function(tarn_add_fuzzer name source corpus)
    cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
    if(TARN_FUZZ)
        add_executable(${name} ${source})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        add_executable(${name} ${source} ${PROJECT_SOURCE_DIR}/sdk/fuzz/replay_main.cpp)
        add_test(NAME ${name}_corpus COMMAND ${name} ${corpus})
    endif()
    target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()
