# The asset collection: cards, the fleet table and the selection bar.
list(APPEND ac_ui_sources)
list(APPEND ac_ui_qml AssetControlCollection.qml)
