# The asset page's records share: its views. Libraries it needs beyond the list's go in ac_ui_libs, their QML
# modules in ac_ui_deps.
list(APPEND ac_ui_sources)
list(APPEND ac_ui_qml AssetPageLogTab.qml AssetPageHistoryTab.qml AssetControlRecordsDialog.qml)
