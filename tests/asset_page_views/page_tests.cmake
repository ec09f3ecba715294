# Test files of the asset page's page share.
list(APPEND asset_page_views_test_sources test_asset_page_marks.cpp test_asset_page_state.cpp
  test_asset_page_screen.cpp test_asset_location_map.cpp)
