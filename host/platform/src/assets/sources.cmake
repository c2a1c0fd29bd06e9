# Asset API sources.
target_sources(corvane_platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Interfaces.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelDefinition.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelInstance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelProperty.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ModelValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Testing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LibraryPaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
)
# The built-in system library content (changeable at run time with
# SetSystemLibraryDirectory). Installed, it lies at a fixed place relative to
# the library's own folder, so that an installed tree can be moved or copied
# as a whole; the library looks there first. A build tree has nothing there
# and takes the content of the source tree by its absolute path.
get_filename_component(_corvane_system_library ${CMAKE_CURRENT_LIST_DIR}/../../content/system ABSOLUTE)
if(WIN32)
  set(_corvane_library_folder ${CMAKE_INSTALL_FULL_BINDIR})  # DLLs lie beside the programs
else()
  set(_corvane_library_folder ${CMAKE_INSTALL_FULL_LIBDIR})
endif()
cmake_path(ABSOLUTE_PATH NORVA_INSTALL_SYSTEM_LIBRARY_DIR BASE_DIRECTORY ${CMAKE_INSTALL_PREFIX}
  OUTPUT_VARIABLE _corvane_installed_content)
file(RELATIVE_PATH _corvane_installed_relative ${_corvane_library_folder} ${_corvane_installed_content})
target_compile_definitions(corvane_platform PRIVATE
  CORVANE_SYSTEM_LIBRARY_DIRECTORY="${_corvane_system_library}/"
  CORVANE_INSTALLED_SYSTEM_LIBRARY_DIRECTORY="${_corvane_installed_relative}")
include(${CMAKE_CURRENT_LIST_DIR}/serialization/sources.cmake)
