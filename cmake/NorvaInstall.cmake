# Install rules: the three shared libraries with the headers a plug-in
# developer needs, the tool, the built-in system library content, the
# documents and examples, and the packages that find it all again:
# find_package(NorvaVelmar CONFIG) and pkg-config's norva-velmar.
#
# Everything is placed relative to the prefix and finds everything else
# relative to itself (the libraries their content, the programs their
# libraries, the packages their prefix), so an installed tree works after it
# is moved or copied as a whole.
include(CMakePackageConfigHelpers)

set(NORVA_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/NorvaVelmar" CACHE STRING
  "Where the CMake package files go, relative to the prefix")
set(NORVA_INSTALL_PKGCONFIGDIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig" CACHE STRING
  "Where norva-velmar.pc goes, relative to the prefix")
# Under the package's name; GNUInstallDirs' DOCDIR takes the project's.
set(NORVA_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/norva-velmar" CACHE STRING
  "Where the documents and examples go, relative to the prefix")

set(_norva_libraries norva norva_framework corvane_platform)
set(_norva_programs)
if(TARGET norva-velmar)
  list(APPEND _norva_programs norva-velmar)
endif()

# Each finds what it links in the installed tree through a path relative to
# itself; Windows finds DLLs beside the programs anyway.
if(NOT WIN32)
  if(APPLE)
    set(_norva_origin "@loader_path")
  else()
    set(_norva_origin "$ORIGIN")
  endif()
  file(RELATIVE_PATH _norva_programs_to_libraries ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(${_norva_libraries} ${CORVANE_PLATFORM_TARGETS} PROPERTIES INSTALL_RPATH "${_norva_origin}")
  if(_norva_programs)
    set_target_properties(${_norva_programs} PROPERTIES
      INSTALL_RPATH "${_norva_origin}/${_norva_programs_to_libraries}")
  endif()
endif()

install(TARGETS ${_norva_libraries} ${_norva_programs}
  EXPORT NorvaVelmarTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Where the build tree's platform library has the test hooks, the rule above
# gives the package its targets, names and links, and the file it installed
# is then replaced by the one built without them from the same sources
# (host/platform/CMakeLists.txt): what users get never has the hooks. The
# copy is made whatever the files' times (file(INSTALL) would keep a
# destination no older than its source, and both are built in one second).
# The shipped library is never run from the build tree, so it is linked
# with its installed run path from the start.
if(TARGET corvane_platform_shipped)
  if(WIN32)
    set(_norva_shipped_folder ${CMAKE_INSTALL_BINDIR})  # DLLs lie beside the programs
  else()
    set(_norva_shipped_folder ${CMAKE_INSTALL_LIBDIR})
    set_target_properties(corvane_platform_shipped PROPERTIES BUILD_WITH_INSTALL_RPATH ON)
  endif()
  install(CODE "
    set(_shipped \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_norva_shipped_folder}/$<TARGET_FILE_NAME:corvane_platform_shipped>\")
    message(STATUS \"Installing: \${_shipped} (without the test hooks)\")
    file(COPY_FILE \"$<TARGET_FILE:corvane_platform_shipped>\" \"\${_shipped}\")
  " COMPONENT Runtime)
  if(WIN32)
    install(CODE "
      file(COPY_FILE \"$<TARGET_LINKER_FILE:corvane_platform_shipped>\"
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_LINKER_FILE_NAME:corvane_platform_shipped>\")
    " COMPONENT Development)
  endif()
endif()

# The exported headers and the host headers that they include or that a
# plug-in calls: the framework core and the platform's asset API. The test
# hooks' header lives apart, in host/platform/testing, and stays out.
install(DIRECTORY
    ${PROJECT_SOURCE_DIR}/include/norva
    ${PROJECT_SOURCE_DIR}/host/framework/include/norvacore
    ${PROJECT_SOURCE_DIR}/host/platform/include/corvane
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development
  FILES_MATCHING PATTERN "*.h")

# The built-in system library, where the platform library looks for it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/platform/content/system/
  DESTINATION ${NORVA_INSTALL_SYSTEM_LIBRARY_DIR}
  COMPONENT Runtime)

# The tool's manual page and its bash completion, where man and
# bash-completion look below the prefix.
if(_norva_programs)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/norva-velmar/norva-velmar.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    COMPONENT Documentation)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/norva-velmar/norva-velmar.bash
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
    RENAME norva-velmar
    COMPONENT Runtime)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${NORVA_INSTALL_DOCDIR}
  COMPONENT Documentation)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
  DESTINATION ${NORVA_INSTALL_DOCDIR}/docs
  COMPONENT Documentation)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${NORVA_INSTALL_DOCDIR}/examples
  COMPONENT Documentation)

# CMake package: NorvaVelmar::norva, NorvaVelmar::norva_framework,
# NorvaVelmar::corvane_platform (and NorvaVelmar::norva-velmar, the tool).
install(EXPORT NorvaVelmarTargets
  NAMESPACE NorvaVelmar::
  DESTINATION ${NORVA_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/NorvaVelmarConfig.cmake.in
  ${PROJECT_BINARY_DIR}/NorvaVelmarConfig.cmake
  INSTALL_DESTINATION ${NORVA_INSTALL_CMAKEDIR}
  PATH_VARS NORVA_INSTALL_SYSTEM_LIBRARY_DIR)
# Before 1.0 a new minor version may break callers, as the SONAME says.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(_norva_compatibility SameMinorVersion)
else()
  set(_norva_compatibility SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/NorvaVelmarConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY ${_norva_compatibility})
install(FILES ${PROJECT_BINARY_DIR}/NorvaVelmarConfig.cmake ${PROJECT_BINARY_DIR}/NorvaVelmarConfigVersion.cmake
  DESTINATION ${NORVA_INSTALL_CMAKEDIR}
  COMPONENT Development)

# pkg-config: every path relative to the .pc file's own folder.
cmake_path(ABSOLUTE_PATH NORVA_INSTALL_PKGCONFIGDIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
  OUTPUT_VARIABLE _norva_pkgconfig_full)
file(RELATIVE_PATH NORVA_PKGCONFIG_TO_PREFIX ${_norva_pkgconfig_full} ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" NORVA_PKGCONFIG_TO_PREFIX "${NORVA_PKGCONFIG_TO_PREFIX}")
# Folders given absolute stay absolute (such a tree cannot be moved).
foreach(_norva_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_norva_dir}}")
    set(NORVA_PKGCONFIG_${_norva_dir} "${CMAKE_INSTALL_${_norva_dir}}")
  else()
    set(NORVA_PKGCONFIG_${_norva_dir} "\${prefix}/${CMAKE_INSTALL_${_norva_dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/norva-velmar.pc.in ${PROJECT_BINARY_DIR}/norva-velmar.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/norva-velmar.pc
  DESTINATION ${NORVA_INSTALL_PKGCONFIGDIR}
  COMPONENT Development)
