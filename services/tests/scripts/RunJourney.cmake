# Runs the interstitial journey through the calmora program:
#   cmake -DCALMORA=path/to/calmora -DSCRIPT=interstitial_journey.script -DWORK=dir -P RunJourney.cmake
# and checks what a user and the settings would show.
include(${CMAKE_CURRENT_LIST_DIR}/JourneyCommon.cmake)
run_journey(ok "the journey script")

# The third back press: the interstitial is up over the third toy.
expect_in(${WORK}/dumps/4-interstitial.json "\"scene\": \"PenClicker_Scene_1\"")
file(READ ${WORK}/dumps/4-interstitial.json dump4)
string(JSON count LENGTH "${dump4}" objects)
math(EXPR last "${count} - 1")
set(shown FALSE)
foreach(i RANGE ${last})
  string(JSON path GET "${dump4}" objects ${i} path)
  if(path STREQUAL "AdLayer/AdInterstitial/AdClose")
    string(JSON shown GET "${dump4}" objects ${i} active)
  endif()
endforeach()
if(NOT shown)
  message(FATAL_ERROR "AdInterstitial/AdClose is not showing after the third back press")
endif()
# Closing it goes back to the selection screen.
expect_in(${WORK}/dumps/5-after-close.json "\"scene\": \"Main_SelectionScreen\"")
expect_in(${WORK}/calmora.log "Handle On Interstitial Ad Closed event received")

execute_process(COMMAND ${CALMORA} --print-settings --data-dir ${WORK}/data OUTPUT_VARIABLE settings RESULT_VARIABLE rc)
string(FIND "${settings}" "InterstitialCount=0\n" at)
if(NOT rc EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "--print-settings does not show InterstitialCount=0:\n${settings}")
endif()
expect_in(${WORK}/data/analytics.jsonl "{\"event\":\"Game_selection\",\"params\":{\"Game_Opened\":\"PenClicker\"},\"timed\":true}")
# Quitting through the exit popup after turning the music off sends the settings report.
expect_in(${WORK}/data/analytics.jsonl "{\"event\":\"Settings\",\"params\":{\"BG_music\":\"Off\"},\"timed\":false}\n")
expect_in(${WORK}/calmora.log "the app quit; the script ends here")
message(STATUS "interstitial journey: ok")
