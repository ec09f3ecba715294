# Warnings for the project's own targets; third-party headers stay quiet as system includes.
# CI turns VANTOREL_WERROR on, so that no new warning lands.
option(VANTOREL_WERROR "Treat every warning in our own code as an error" OFF)
set(VANTOREL_WARNING_FLAGS
  -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual
  -Wno-missing-field-initializers)
if(VANTOREL_WERROR)
  list(APPEND VANTOREL_WARNING_FLAGS -Werror)
endif()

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

# The QML compiler turns each view's bindings into C++ (the default, as shipped). Without it the
# cache holds byte code only: the same QML, run by the engine's interpreter and JIT, and a file
# that compiles in a moment; CI's trees take that to save a fifth of their compile time.
option(VANTOREL_QML_TO_CPP "Compile the QML bindings to C++ ahead of time" ON)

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
    if(NOT VANTOREL_QML_TO_CPP)
      set_property(TARGET ${A_NAME} APPEND PROPERTY QT_QMLCACHEGEN_ARGUMENTS --only-bytecode)
    endif()
  else()
    target_sources(${A_NAME} PRIVATE ${A_SOURCES})
  endif()
  target_include_directories(${A_NAME} PUBLIC "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/app")
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  # On the target, so that our sources can share unity batches (a file with options of its own
  # is compiled alone); the generated C++ is let off by vantorel_spare_generated().
  vantorel_warnings(${A_NAME})
  set_property(GLOBAL APPEND PROPERTY VANTOREL_AREA_TARGETS ${A_NAME})
  if(A_URI)
    string(REPLACE "." "_" register "${A_URI}")
    set_property(GLOBAL APPEND PROPERTY VANTOREL_QML_REGISTRATIONS "qml_register_types_${register}")
  endif()
endfunction()

# Every target below `dir` that compiles sources, in the variable named `out`.
function(vantorel_compiled_targets dir out)
  set(found "")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(children DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(child ${children})
    vantorel_compiled_targets("${child}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The C++ that Qt's tools generate is not ours: the QML compiler's shadows freely, so its files
# keep the warnings they always had (-Wall -Wextra) and never fail a -Werror build. The moc and
# type registration files are let off -Werror too. Called once, after all targets exist.
function(vantorel_spare_generated dir)
  vantorel_compiled_targets("${dir}" targets)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(qml_cache "")
    set(other_generated "")
    foreach(source ${sources})
      if(source MATCHES "/\\.rcc/qmlcache/.*\\.cpp$")
        list(APPEND qml_cache "${source}")
      elseif(source MATCHES "_qmltyperegistrations\\.cpp$")
        list(APPEND other_generated "${source}")
      endif()
    endforeach()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      list(APPEND other_generated "${binary_dir}/${target}_autogen/mocs_compilation.cpp")
    endif()
    # Byte code alone is a data array under one include of Qt's: nothing there can warn, so
    # those files join their target's unity batches instead of costing a compiler run each.
    if(qml_cache AND VANTOREL_QML_TO_CPP)
      set_source_files_properties(${qml_cache} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "-Wno-shadow;-Wno-shadow=local;-Wno-shadow=compatible-local;-Wno-error")
    endif()
    if(other_generated AND VANTOREL_WERROR)
      set_source_files_properties(${other_generated} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "-Wno-error")
    endif()
  endforeach()
endfunction()
