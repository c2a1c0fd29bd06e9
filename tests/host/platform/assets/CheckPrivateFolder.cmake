# What a process leaves of its private extraction folder: runs PROBE with the
# temporary folder TEMP, deleting the file it extracted, keeping it, and
# adding a file of its own, and looks at TEMP after each run.
#   cmake -DPROBE=<probe> -DTEMP=<folder> [-DEMULATOR=<runner>] -P CheckPrivateFolder.cmake
# EMULATOR is what starts a cross-built probe (wine for a Windows build).

function(run_probe mode printed)
  file(REMOVE_RECURSE "${TEMP}")
  file(MAKE_DIRECTORY "${TEMP}")
  execute_process(
    COMMAND ${EMULATOR} ${PROBE} ${mode} ${TEMP}
    RESULT_VARIABLE result OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the probe (${mode}) failed: ${result}")
  endif()
  # A Windows probe prints its path with "\".
  file(TO_CMAKE_PATH "${output}" output)
  set(${printed} "${output}" PARENT_SCOPE)
endfunction()

# Emptied by the process, or still holding the file it extracted: nothing is
# left, since the process removes what it extracted there when it ends.
foreach(mode remove keep)
  run_probe(${mode} extracted)
  file(GLOB_RECURSE left LIST_DIRECTORIES true "${TEMP}/*")
  if(left)
    message(FATAL_ERROR "the process (${mode}) left its private folder behind: ${left}")
  endif()
endforeach()

# Holding a file the process did not extract: the folder stays with that
# file alone.
run_probe(foreign extracted)
file(GLOB left LIST_DIRECTORIES true RELATIVE "${TEMP}" "${TEMP}/*")
get_filename_component(folder "${extracted}" DIRECTORY)
get_filename_component(folder "${folder}" NAME)
file(GLOB inside RELATIVE "${TEMP}/${folder}" "${TEMP}/${folder}/*")
if(NOT left STREQUAL folder OR NOT inside STREQUAL "foreign.txt")
  message(FATAL_ERROR "expected ${folder}/foreign.txt alone to stay; the process left: ${left} holding ${inside}")
endif()
file(REMOVE_RECURSE "${TEMP}")
