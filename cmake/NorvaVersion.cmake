# norva_read_version(<header> <variable>): sets <variable> to "MAJOR.MINOR.PATCH"
# as include/norva/Version.h states it, so that the header stays the one
# place that says the version. Runs before project(), so it uses nothing
# that project() sets up.
function(norva_read_version header variable)
  file(STRINGS "${header}" lines REGEX "^#define NORVA_VELMAR_VERSION_(MAJOR|MINOR|PATCH) ")
  set(numbers)
  foreach(part MAJOR MINOR PATCH)
    set(number "")
    foreach(line IN LISTS lines)
      if(line MATCHES "^#define NORVA_VELMAR_VERSION_${part} +([0-9]+) *$")
        set(number "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    if(number STREQUAL "")
      message(FATAL_ERROR "${header} does not define NORVA_VELMAR_VERSION_${part} as a number")
    endif()
    list(APPEND numbers "${number}")
  endforeach()
  list(JOIN numbers "." version)
  set(${variable} "${version}" PARENT_SCOPE)
endfunction()
