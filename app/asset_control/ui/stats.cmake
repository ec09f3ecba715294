# The asset page's stats share: its views. Libraries it needs beyond the list's go in ac_ui_libs, their QML
# modules in ac_ui_deps.
list(APPEND ac_ui_sources asset_stats_panel_state.h asset_stats_panel_state.cpp asset_stats_summary.h
  asset_stats_summary.cpp)
list(APPEND ac_ui_qml AssetPageStatsTab.qml AssetStatsChip.qml AssetStatsBar.qml)
