# Warnings for the project's own targets; third-party headers stay quiet as system includes.
set(VANTOREL_WARNING_FLAGS
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
  -Wno-missing-field-initializers)

function(vantorel_warnings target)
  target_compile_options(${target} PRIVATE ${VANTOREL_WARNING_FLAGS})
endfunction()

# Adds the folder of an area; a listed folder without a CMakeLists.txt is a mistake, not an
# area still to come, so configuration stops there.
function(vantorel_add_area dir)
  if(NOT EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
    message(FATAL_ERROR "Area folder '${dir}' is listed in ${CMAKE_CURRENT_LIST_FILE} but "
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt does not exist: add the area or remove it from the list.")
  endif()
  add_subdirectory(${dir})
endfunction()

# vantorel_area_library(NAME vn_core [URI Vantorel.X] SOURCES ... [QML_FILES ...] [RESOURCES ...] [LIBS ...])
# An area of the application code: a static library that ends up inside libapp.so,
# optionally a QML module without a plug-in (its types are registered by the entry point).
function(vantorel_area_library)
  cmake_parse_arguments(A "" "NAME;URI" "SOURCES;QML_FILES;RESOURCES;LIBS;DEPENDENCIES" ${ARGN})
  qt_add_library(${A_NAME} STATIC)
  if(A_URI)
    qt_add_qml_module(${A_NAME} URI ${A_URI} VERSION 1.0 NO_PLUGIN
      SOURCES ${A_SOURCES}
      QML_FILES ${A_QML_FILES}
      RESOURCES ${A_RESOURCES}
      DEPENDENCIES QtQuick ${A_DEPENDENCIES})
  else()
    target_sources(${A_NAME} PRIVATE ${A_SOURCES})
  endif()
  target_include_directories(${A_NAME} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/app")
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  # Warnings apply to our own sources only: the QML compiler's generated C++ shadows freely.
  target_compile_options(${A_NAME} PRIVATE -Wall -Wextra)
  set(own_sources ${A_SOURCES})
  list(FILTER own_sources INCLUDE REGEX "\\.cpp$")
  if(own_sources)
    set_source_files_properties(${own_sources} PROPERTIES COMPILE_OPTIONS "${VANTOREL_WARNING_FLAGS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VANTOREL_AREA_TARGETS ${A_NAME})
  if(A_URI)
    string(REPLACE "." "_" register "${A_URI}")
    set_property(GLOBAL APPEND PROPERTY VANTOREL_QML_REGISTRATIONS "qml_register_types_${register}")
  endif()
endfunction()
