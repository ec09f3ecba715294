# The asset page's page share: its views. Libraries it needs beyond the list's go in ac_ui_libs, their QML
# modules in ac_ui_deps.
list(APPEND ac_ui_sources asset_page_marks.h asset_page_marks.cpp asset_page_state.h asset_page_state.cpp
  asset_control_location_map_state.h asset_control_location_map_state.cpp)
list(APPEND ac_ui_qml AssetControlSelectedAsset.qml AssetPageView.qml AssetPageSkeleton.qml AssetPageBlock.qml
  AssetPageCopyButton.qml AssetPageFact.qml AssetPagePill.qml AssetPageHeader.qml AssetPageOverview.qml
  AssetPageWebOnly.qml AssetControlLocationMap.qml AssetPageLatestPrestart.qml)
# The location card's map is the live map's renderer.
list(APPEND ac_ui_libs vn_live_map_canvas)
list(APPEND ac_ui_deps Vantorel.LiveMapCanvas)
