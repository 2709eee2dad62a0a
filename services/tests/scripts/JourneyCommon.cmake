# Shared by the journey scripts: runs the calmora program headless on a fresh work folder
# with the given --ads mode, and the checks on what it wrote.
#   run_journey(MODE LABEL)   CALMORA, SCRIPT and WORK come from the caller's -D options
function(run_journey mode label)
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK}/data ${WORK}/dumps)
  file(READ ${SCRIPT} text)
  string(REPLACE "DUMP_DIR" "${WORK}/dumps" text "${text}")
  file(WRITE ${WORK}/journey.script "${text}")
  execute_process(COMMAND ${CALMORA} --headless --screen 540x1300 --seed 7 --ads ${mode} --data-dir ${WORK}/data
                          --log ${WORK}/calmora.log --script ${WORK}/journey.script
                  RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label} failed (${rc}); see ${WORK}/calmora.log")
  endif()
endfunction()

function(expect_in file what)
  file(READ ${file} body)
  string(FIND "${body}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${file} lacks: ${what}")
  endif()
endfunction()

function(expect_not_in file what)
  file(READ ${file} body)
  string(FIND "${body}" "${what}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${file} has: ${what}")
  endif()
endfunction()
