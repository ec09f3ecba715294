# The hierarchy panel, the status and visibility filters, the summary and the filter chips.
list(APPEND ac_ui_sources)
list(APPEND ac_ui_qml AssetControlHierarchyPanel.qml AssetControlStatusFilter.qml AssetControlFleetSummary.qml
  AssetControlActiveFilters.qml)
