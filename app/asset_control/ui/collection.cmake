# The asset collection: cards, the fleet table and the selection bar.
list(APPEND ac_ui_sources asset_control_asset_marks.h asset_control_asset_marks.cpp asset_control_collection_state.h
  asset_control_collection_state.cpp asset_control_fleet_table_state.h asset_control_fleet_table_state.cpp)
list(APPEND ac_ui_qml AssetControlCollection.qml AssetControlAssetCard.qml
  AssetControlSelectionBar.qml AssetControlSelectionButtons.qml AssetControlFleetTable.qml
  AssetControlColumnOrderDialog.qml)
