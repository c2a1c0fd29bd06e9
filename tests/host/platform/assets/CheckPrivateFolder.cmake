# What a process leaves of its private extraction folder: runs PROBE with the
# temporary folder TEMP, once deleting the file it extracted and once keeping
# it, and looks at TEMP after each run.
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

# Emptied: nothing is left.
run_probe(remove extracted)
file(GLOB_RECURSE left LIST_DIRECTORIES true "${TEMP}/*")
if(left)
  message(FATAL_ERROR "the process left its emptied private folder behind: ${left}")
endif()

# Still holding a file: the folder stays, with the file.
run_probe(keep extracted)
file(GLOB left LIST_DIRECTORIES true RELATIVE "${TEMP}" "${TEMP}/*")
get_filename_component(folder "${extracted}" DIRECTORY)
get_filename_component(folder "${folder}" NAME)
get_filename_component(file "${extracted}" NAME)
if(NOT left STREQUAL folder OR NOT EXISTS "${TEMP}/${folder}/${file}")
  message(FATAL_ERROR "expected ${folder}/${file} to stay; the process left: ${left}")
endif()
file(REMOVE_RECURSE "${TEMP}")
