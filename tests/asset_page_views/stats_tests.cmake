# Test files of the asset page's stats share.
list(APPEND asset_page_views_test_sources asset_page_screen_support.h test_asset_stats_panel.cpp test_asset_stats_screen.cpp
  test_asset_stats_summary.cpp)
