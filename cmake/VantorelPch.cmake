# One precompiled header of the Qt, QCoro, JSON and standard headers that nearly every file
# includes, built once and reused by every C++ target of the tree (REUSE_FROM). A header per
# target would cost a 200 MB file and a Qt parse per target.
#
# GCC takes a precompiled header only where it was made with no macro the user lacks and the
# same code generation flags, so the donor defines no more than QT_CORE_LIB (which every target
# has) and carries -Wpedantic (a header made without it is refused where it is on); executables
# compile as -fPIC like the libraries. -Winvalid-pch reports any target that still falls back.
option(VANTOREL_PCH "Precompile the common headers once and reuse them in every target" ON)

set(VANTOREL_PCH_HEADERS
  <algorithm> <chrono> <coroutine> <exception> <functional> <map> <memory> <optional>
  <stdexcept> <string> <utility> <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QHash> <QList> <QObject>
  <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QTimer> <QUrl> <QUrlQuery>
  <QVariant> <QColor> <QtQml/qqmlregistration.h> <QQmlEngine> <QQmlComponent> <QQuickItem>
  <QCoro/QCoroTask> <QCoro/QCoroSignal> <nlohmann/json.hpp>)

if(VANTOREL_PCH)
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/vantorel_pch.cpp" CONTENT "// The donor of the shared precompiled header.\n")
  add_library(vantorel_pch STATIC "${CMAKE_BINARY_DIR}/vantorel_pch.cpp")
  set_target_properties(vantorel_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  # Linked only for their include folders and QT_CORE_LIB; the other modules' folders are
  # added without their *_LIB macros.
  target_link_libraries(vantorel_pch PRIVATE Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
  foreach(module Qt6::Gui Qt6::Qml Qt6::QmlIntegration Qt6::Quick)
    target_include_directories(vantorel_pch SYSTEM PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_compile_options(vantorel_pch PRIVATE ${VANTOREL_WARNING_FLAGS} -Winvalid-pch)
  target_precompile_headers(vantorel_pch PRIVATE ${VANTOREL_PCH_HEADERS})
endif()

# Every C++ target below `dir` reuses the shared header (called once, after all targets exist).
function(vantorel_reuse_pch dir)
  if(NOT VANTOREL_PCH)
    return()
  endif()
  vantorel_compiled_targets("${dir}" targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    # The resource objects are generated data arrays: the header would only slow them down.
    if(target STREQUAL "vantorel_pch" OR target MATCHES "_resources_[0-9]+$")
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM vantorel_pch)
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    if(type STREQUAL "EXECUTABLE")
      target_compile_options(${target} PRIVATE -fPIC)
    endif()
  endforeach()
endfunction()
