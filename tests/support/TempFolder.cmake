# The suite's own temporary folder. MODE=make empties it before the first
# test; MODE=check, after the last, removes it and fails when a test left
# anything in it.
#   cmake -DFOLDER=<folder> -DMODE=make|check -P TempFolder.cmake
if(MODE STREQUAL "make")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}")
elseif(MODE STREQUAL "check")
  file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${FOLDER}" "${FOLDER}/*")
  file(REMOVE_RECURSE "${FOLDER}")
  if(left)
    list(JOIN left "\n  " listed)
    message(FATAL_ERROR "the tests left these in their temporary folder:\n  ${listed}")
  endif()
else()
  message(FATAL_ERROR "MODE must be make or check")
endif()
