# The asset page's records share: its views. Libraries it needs beyond the list's go in ac_ui_libs, their QML
# modules in ac_ui_deps.
list(APPEND ac_ui_sources asset_control_history_rows.h asset_control_history_rows.cpp
  asset_control_history_surroundings.h asset_control_history_surroundings.cpp
  asset_control_history_panel_state.h asset_control_history_panel_state.cpp
  asset_control_device_log_cell.h asset_control_device_log_cell.cpp
  asset_control_records_dialog_state.h asset_control_records_dialog_state.cpp
  asset_page_log_tab_state.h asset_page_log_tab_state.cpp asset_page_history_tab_state.h asset_page_history_tab_state.cpp)
list(APPEND ac_ui_qml AssetPageLogTab.qml AssetPageHistoryTab.qml AssetControlRecordsDialog.qml
  AssetControlHistoryPanel.qml AssetControlChangeCard.qml AssetControlDeviceLogGrid.qml)
