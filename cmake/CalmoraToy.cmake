# A toy's home: everything of toy <toy> lives in toys/<toy>/ and is gathered by one call
# in toys/<toy>/CMakeLists.txt:
#
#   calmora_toy(<toy> SOURCES A.cpp B.cpp [LIBS extra-libraries...])
#
# builds the library calmora_toy_<toy> (linked whole into the app, the scenario tests
# and bench_toy_frames), adds its scenes/, templates/ and materials/ to the staged asset
# tree and the build list, its assetgen/*.cpp recipes to assetgen, its bench.cpp case to
# bench_toy_frames, its tour.script to the demo tour, its fuzz/ folder (calmora_fuzz
# targets) and its tests/ folder, where
#
#   calmora_toy_test(<program> [GL] SOURCES T.cpp... [LIBS extra...])
#
# declares a test program linked with the toy and every engine and shell module.

# What every toy library links.
set(CALMORA_TOY_DEPS calmora_core calmora_storage calmora_shell calmora_physics calmora_render calmora_ui
  calmora_audio)

function(calmora_toy toy)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(NOT folder STREQUAL toy)
    message(FATAL_ERROR "toys/${folder}: calmora_toy(${toy}) must be named after its folder (${folder})")
  endif()
  if(NOT T_SOURCES)
    message(FATAL_ERROR "toys/${toy}: calmora_toy(${toy}) lists no SOURCES")
  endif()
  set(lib calmora_toy_${toy})
  calmora_library(${lib} ${T_SOURCES})
  target_link_libraries(${lib} PUBLIC ${CALMORA_TOY_DEPS} ${T_LIBS})
  set_property(GLOBAL APPEND PROPERTY CALMORA_TOY_LIBS ${lib})
  set_property(GLOBAL APPEND PROPERTY CALMORA_TOYS ${toy})
  set_property(GLOBAL PROPERTY CALMORA_TOY_TESTS_${toy} "")

  file(GLOB recipes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/assetgen/*.cpp)
  if(recipes AND TARGET assetgen)
    target_sources(assetgen PRIVATE ${recipes})
  endif()
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/bench.cpp)
    set_property(GLOBAL APPEND PROPERTY CALMORA_TOY_BENCH_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench.cpp)
  endif()
  foreach(sub tests fuzz)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/CMakeLists.txt)
      add_subdirectory(${sub})
    endif()
  endforeach()
endfunction()

function(calmora_toy_test name)
  cmake_parse_arguments(T "GL" "" "SOURCES;LIBS" ${ARGN})
  get_filename_component(toyDir ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  get_filename_component(toy ${toyDir} NAME)
  if(NOT TARGET calmora_toy_${toy})
    message(FATAL_ERROR "toys/${toy}/tests: calmora_toy_test(${name}) outside a calmora_toy(${toy}) folder")
  endif()
  set(gl "")
  if(T_GL)
    set(gl GL)
  endif()
  calmora_test(${name} ${gl} SOURCES ${T_SOURCES} LIBS calmora_toy_${toy} ${T_LIBS} ${CALMORA_TOY_TEST_LIBS})
  set_property(GLOBAL APPEND PROPERTY CALMORA_TOY_TESTS_${toy} ${name})
endfunction()

# The catalogue's live scenes (SceneName other than "comingSoon" and "Adv"), in order.
function(calmora_catalogue_scenes catalogue outVar)
  file(STRINGS ${catalogue} lines REGEX "<Game ")
  set(scenes "")
  foreach(line ${lines})
    if(line MATCHES "SceneName=\"([^\"]*)\"")
      set(s ${CMAKE_MATCH_1})
      if(NOT s STREQUAL "comingSoon" AND NOT s STREQUAL "Adv" AND NOT s STREQUAL "")
        list(APPEND scenes ${s})
      endif()
    endif()
  endforeach()
  set(${outVar} ${scenes} PARENT_SCOPE)
endfunction()

# The asset tree the programs read (build/<preset>/assets): links to assets/ of the
# source tree, the scenes, templates and materials of assets/ and of every built toy
# linked file by file, the build list made from the catalogue and the toy folders, and
# the demo tour put together from its shell parts and the toys' fragments. Also writes
# toys.manifest for the toy folder check.
function(calmora_stage_assets)
  set(src ${PROJECT_SOURCE_DIR}/assets)
  set(out ${PROJECT_BINARY_DIR}/assets)
  # Older build trees had the whole folder as one link to the source assets.
  if(IS_SYMLINK ${out})
    file(REMOVE ${out})
  endif()
  file(MAKE_DIRECTORY ${out})
  set(staged scenes templates materials demo)
  file(GLOB top RELATIVE ${src} ${src}/*)
  foreach(entry ${top})
    list(FIND staged ${entry} at)
    if(at EQUAL -1 AND NOT EXISTS ${out}/${entry})
      file(CREATE_LINK ${src}/${entry} ${out}/${entry} SYMBOLIC)
    endif()
  endforeach()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${src}/catalogue.xml)

  get_property(toys GLOBAL PROPERTY CALMORA_TOYS)
  calmora_catalogue_scenes(${src}/catalogue.xml live)

  # Toys in catalogue order (by their first live scene), then the others by name.
  set(ordered "")
  foreach(scene ${live})
    foreach(toy ${toys})
      if(EXISTS ${PROJECT_SOURCE_DIR}/toys/${toy}/scenes/${scene}.json)
        list(APPEND ordered ${toy})
      endif()
    endforeach()
  endforeach()
  list(SORT toys)
  list(APPEND ordered ${toys})
  list(REMOVE_DUPLICATES ordered)

  foreach(kind scenes templates materials)
    file(REMOVE_RECURSE ${out}/${kind})
    file(MAKE_DIRECTORY ${out}/${kind})
    set(from ${src}/${kind})
    foreach(toy ${ordered})
      list(APPEND from ${PROJECT_SOURCE_DIR}/toys/${toy}/${kind})
    endforeach()
    foreach(dir ${from})
      file(GLOB files CONFIGURE_DEPENDS ${dir}/*.json)
      foreach(f ${files})
        get_filename_component(n ${f} NAME)
        if(EXISTS ${out}/${kind}/${n})
          file(READ_SYMLINK ${out}/${kind}/${n} first)
          message(FATAL_ERROR "${kind}/${n} is in two places: ${first} and ${f}")
        endif()
        file(CREATE_LINK ${f} ${out}/${kind}/${n} SYMBOLIC)
      endforeach()
    endforeach()
  endforeach()

  # The build list: the shell's scenes (the selection screen first), the catalogue's live
  # scenes in its order, then each toy's further scenes.
  file(GLOB shellScenes RELATIVE ${src}/scenes CONFIGURE_DEPENDS ${src}/scenes/*.json)
  set(build Main_SelectionScreen)
  foreach(f ${shellScenes})
    string(REGEX REPLACE "\\.json$" "" n ${f})
    list(APPEND build ${n})
  endforeach()
  list(APPEND build ${live})
  foreach(toy ${ordered})
    file(GLOB own RELATIVE ${PROJECT_SOURCE_DIR}/toys/${toy}/scenes CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/toys/${toy}/scenes/*.json)
    list(SORT own)
    foreach(f ${own})
      string(REGEX REPLACE "\\.json$" "" n ${f})
      list(APPEND build ${n})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES build)
  set(json "{\n  \"scenes\": [")
  set(sep "")
  foreach(n ${build})
    string(APPEND json "${sep}\n    \"${n}\"")
    set(sep ",")
  endforeach()
  string(APPEND json "\n  ]\n}\n")
  file(WRITE ${out}/scenes/build.json "${json}")

  # The demo tour: the shell's start, each toy's stop in catalogue order, the end. Leaving
  # the third toy of the run shows the interstitial, so its close follows the third stop;
  # later popups (every third toy, the rate-us card) are closed before each stop.
  file(MAKE_DIRECTORY ${out}/demo)
  set(parts ${src}/demo/tour_start.script)
  set(stops 0)
  foreach(toy ${ordered})
    if(EXISTS ${PROJECT_SOURCE_DIR}/toys/${toy}/tour.script)
      list(APPEND parts ${src}/demo/tour_between.script ${PROJECT_SOURCE_DIR}/toys/${toy}/tour.script)
      math(EXPR stops "${stops} + 1")
      if(stops EQUAL 3)
        list(APPEND parts ${src}/demo/tour_interstitial.script)
      endif()
    endif()
  endforeach()
  if(stops LESS 3)
    list(APPEND parts ${src}/demo/tour_interstitial.script)
  endif()
  list(APPEND parts ${src}/demo/tour_end.script)
  set(tour "")
  foreach(p ${parts})
    file(READ ${p} body)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${p})
    string(APPEND tour "# ---- ${rel}\n${body}\n")
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${p})
  endforeach()
  file(WRITE ${out}/demo/tour.script.new "${tour}")
  file(COPY_FILE ${out}/demo/tour.script.new ${out}/demo/tour.script ONLY_IF_DIFFERENT)
  file(REMOVE ${out}/demo/tour.script.new)

  # toys.manifest: one line per built toy, "toy|test programs (comma separated)".
  set(manifest "")
  foreach(toy ${ordered})
    get_property(tests GLOBAL PROPERTY CALMORA_TOY_TESTS_${toy})
    string(REPLACE ";" "," tests "${tests}")
    string(APPEND manifest "${toy}|${tests}\n")
  endforeach()
  file(WRITE ${PROJECT_BINARY_DIR}/toys.manifest "${manifest}")
endfunction()
