# The asset page's editor share: its views. Libraries it needs beyond the list's go in ac_ui_libs, their QML
# modules in ac_ui_deps.
list(APPEND ac_ui_sources asset_control_editor_action.h asset_control_editor_action.cpp)
list(APPEND ac_ui_qml AssetControlEditorDialog.qml)
