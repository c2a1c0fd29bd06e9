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
  ${CMAKE_CURRENT_LIST_DIR}/PlatformFiles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Settings.cpp
)
# The built-in system library content, found by its absolute path in the
# source tree (changeable at run time with SetSystemLibraryDirectory).
get_filename_component(_corvane_system_library ${CMAKE_CURRENT_LIST_DIR}/../../content/system ABSOLUTE)
target_compile_definitions(corvane_platform PRIVATE
  CORVANE_SYSTEM_LIBRARY_DIRECTORY="${_corvane_system_library}/")
if(WIN32)
  # On Windows the DLL finds the content at run time, relative to its own
  # folder: a path of the build machine means nothing where the DLL is loaded.
  get_target_property(_corvane_dll_folder corvane_platform RUNTIME_OUTPUT_DIRECTORY)
  if(NOT _corvane_dll_folder)
    get_target_property(_corvane_dll_folder corvane_platform BINARY_DIR)
  endif()
  if(CMAKE_CONFIGURATION_TYPES)
    # Multi-configuration builds put the DLL one folder further down.
    string(APPEND _corvane_dll_folder "/configuration")
  endif()
  file(RELATIVE_PATH _corvane_content_from_dll ${_corvane_dll_folder} ${_corvane_system_library})
  target_compile_definitions(corvane_platform PRIVATE
    CORVANE_SYSTEM_LIBRARY_FROM_DLL="${_corvane_content_from_dll}/")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/serialization/sources.cmake)
