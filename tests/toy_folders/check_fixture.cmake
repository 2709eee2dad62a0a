# The toy folder check on a small made-up tree: a complete toy passes; each kind of gap
# (an unbuilt folder, a scene in no folder or not in the build list, no tests, no bench
# row, no tour stop, a toy hidden as "comingSoon") is reported by name.
#   cmake -DCHECK=<check_toys.cmake> -DWORK=<folder> -P check_fixture.cmake
file(REMOVE_RECURSE ${WORK})

function(write path text)
  file(WRITE ${WORK}/${path} "${text}")
endfunction()

# alpha: complete. beta: live but no tests, bench row or tour stop. gamma: a folder that
# never declares itself. Delta_Scene_1: live, in no folder. epsilon: its scene exists but
# its line says comingSoon.
set(catalogue "<Calmora_SelectionScreen>
  <Game SceneName=\"Alpha_Scene_1\" SpriteName=\"A\">Alpha_Scene_1</Game>
  <Game SceneName=\"Beta_Scene_1\" SpriteName=\"B\">Beta_Scene_1</Game>
  <Game SceneName=\"Delta_Scene_1\" SpriteName=\"D\">Delta_Scene_1</Game>
  <Game SceneName=\"comingSoon\" SpriteName=\"E\">Epsilon_Scene_1</Game>
  <Game SceneName=\"Adv\" SpriteName=\"M\">More apps</Game>
</Calmora_SelectionScreen>
")
foreach(toy alpha beta gamma epsilon)
  write(toys/${toy}/CMakeLists.txt "calmora_toy(${toy} SOURCES X.cpp)\n")
endforeach()
write(toys/alpha/scenes/Alpha_Scene_1.json "{}")
write(toys/alpha/bench.cpp "CALMORA_TOY_FRAMES(alpha, \"Alpha_Scene_1\", Finger);\n")
write(toys/beta/scenes/Beta_Scene_1.json "{}")
write(toys/epsilon/scenes/Epsilon_Scene_1.json "{}")
write(staged/demo/tour.script "tap @SelectionCanvas/ListViewport/SelectionScreen/Alpha_Scene_1\n")
write(staged/scenes/build.json "{\"scenes\": [\"Main_SelectionScreen\", \"Alpha_Scene_1\", \"Beta_Scene_1\"]}")

function(run_check outVar rcVar)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE=${WORK} -DSTAGED=${WORK}/staged -DMANIFEST=${WORK}/toys.manifest
                          -P ${CHECK}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(${outVar} "${out}${err}" PARENT_SCOPE)
  set(${rcVar} ${rc} PARENT_SCOPE)
endfunction()

# The gaps, each named.
write(assets/catalogue.xml "${catalogue}")
write(toys.manifest "alpha|alpha_tests\nbeta|\nepsilon|epsilon_tests\n")
run_check(out rc)
set(expected
  "toys/gamma is not built: its CMakeLists.txt does not declare calmora_toy(gamma)"
  "toys/beta has no test program"
  "toys/beta has no bench_toy_frames row"
  "toys/beta has no stop in the demo tour"
  "catalogue scene Delta_Scene_1 is not in the build list"
  "catalogue scene Delta_Scene_1 is in no built toy folder"
  "toys/epsilon has its scene Epsilon_Scene_1, but its catalogue line still says SceneName=\"comingSoon\""
  "toy folder check: 7 problem(s)")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with gaps:\n${out}")
endif()
foreach(e ${expected})
  string(FIND "${out}" "${e}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report: ${e}\nit said:\n${out}")
  endif()
endforeach()
string(FIND "${out}" "toys/alpha" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check reported the complete toy alpha:\n${out}")
endif()

# The same tree with only alpha left passes.
file(REMOVE_RECURSE ${WORK}/toys/beta ${WORK}/toys/gamma ${WORK}/toys/epsilon)
write(assets/catalogue.xml "<Calmora_SelectionScreen>
  <Game SceneName=\"Alpha_Scene_1\" SpriteName=\"A\">Alpha_Scene_1</Game>
  <Game SceneName=\"comingSoon\" SpriteName=\"E\">Epsilon_Scene_1</Game>
</Calmora_SelectionScreen>
")
write(toys.manifest "alpha|alpha_tests\n")
run_check(out rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check failed a complete tree:\n${out}")
endif()
message("toy folder check fixture: every gap reported, the complete tree passes")
