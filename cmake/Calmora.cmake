# Shared compile settings: warnings on everywhere, errors where CALMORA_WERROR is on (the
# presets, so every developer build and CI; a plain build of a packager never stops on a
# new compiler's warning), sanitizers on request.
option(CALMORA_WERROR "Treat compiler warnings as errors (the presets turn it on)" OFF)
set(CALMORA_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CALMORA_WERROR)
  list(APPEND CALMORA_WARNINGS -Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND CALMORA_WARNINGS -Wno-dangling-reference)
  # gcc 12 at -O3 reports a possible overlap inside std::string when a one-character
  # literal is inserted or assigned ("B" + std::to_string(i)): its range analysis of the
  # self-aliasing branch of _M_replace, a false positive (gcc bug 105329, fixed in 13).
  # Real overlapping copies are caught at run time by ASan's memcpy overlap check.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND CALMORA_WARNINGS -Wno-restrict)
  endif()
endif()
if(CALMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The sanitizer build (clang) also builds the fuzz targets; its code is instrumented
# for the fuzzer's coverage so a short run still explores.
if(CALMORA_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A module library of ours: warnings as errors, the source root on the include path.
function(calmora_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${CALMORA_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# Component types register themselves from static initialisers, so libraries holding
# components are linked whole into programs.
function(calmora_link_modules target)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE ${lib})
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
  endforeach()
endfunction()

# Tests keep their temporary files in the build tree, so two build trees on one machine
# (two presets, two checkouts) never share a scratch folder.
set(CALMORA_TEST_TMP ${PROJECT_BINARY_DIR}/test-tmp)
file(MAKE_DIRECTORY ${CALMORA_TEST_TMP})

# A GoogleTest program registered with ctest. Tests run from the build tree, where
# the assets are generated.
# GL marks a program that draws through Mesa: its leak check is off (see
# engine/render/tests/LeakCheck.cpp), ASan's other checks stay on.
function(calmora_test name)
  cmake_parse_arguments(T "GL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GL)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/engine/render/tests/LeakCheck.cpp)
  endif()
  target_compile_options(${name} PRIVATE ${CALMORA_WARNINGS})
  calmora_link_modules(${name} ${T_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "CALMORA_ASSETS=${PROJECT_BINARY_DIR}/assets;CALMORA_GENERATED=${PROJECT_BINARY_DIR}/generated;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;TMPDIR=${CALMORA_TEST_TMP}"
    TIMEOUT 300)
endfunction()

# A Google Benchmark program (built when CALMORA_BENCH is on; never part of ctest).
function(calmora_bench name)
  if(NOT CALMORA_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${CALMORA_WARNINGS})
  calmora_link_modules(${name} ${B_LIBS})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
endfunction()

# A libFuzzer target (asan preset, clang). It is also registered with ctest to run a
# short fixed number of inputs over its seed corpus (CORPUS folder), with a fixed seed
# so a run is repeatable, and limits per input: 30 s, 1 GiB in one allocation, 2 GiB in all.
# scripts/fuzz.sh runs every target for longer. The targets are listed in
# build/<preset>/fuzz-targets.txt (name, then its corpus folders).
function(calmora_fuzz name)
  if(NOT CALMORA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE ${CALMORA_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  file(RELATIVE_PATH rel ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set_property(GLOBAL APPEND PROPERTY CALMORA_FUZZ_TARGETS "${rel} ${F_CORPUS}")
  calmora_link_modules(${name} ${F_LIBS})
  # New inputs go to a folder in the build tree; the seed corpus stays untouched.
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name}
    COMMAND ${name} -runs=${F_RUNS} -seed=1 -max_total_time=60 -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=1024
            ${work} ${F_CORPUS})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "CALMORA_ASSETS=${PROJECT_BINARY_DIR}/assets;CALMORA_GENERATED=${PROJECT_BINARY_DIR}/generated;SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy;TMPDIR=${CALMORA_TEST_TMP}"
    TIMEOUT 300)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/CalmoraToy.cmake)
