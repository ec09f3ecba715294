# The bulk-change dialog and the bulk action that opens it.
list(APPEND ac_ui_sources asset_control_bulk_dialog.h asset_control_bulk_dialog.cpp asset_control_bulk_action.h
  asset_control_bulk_action.cpp)
list(APPEND ac_ui_qml AssetControlBulkDialog.qml)
