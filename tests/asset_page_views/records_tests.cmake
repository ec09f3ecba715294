# Test files of the asset page's records share.
list(APPEND asset_page_views_test_sources test_asset_history_panel.cpp test_asset_records_dialog.cpp
  test_asset_records_screens.cpp test_asset_page_history_tab.cpp test_asset_page_log_tab.cpp)
