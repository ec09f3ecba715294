# The bulk-change dialog and the bulk action that opens it.
list(APPEND ac_ui_sources)
list(APPEND ac_ui_qml AssetControlBulkDialog.qml)
