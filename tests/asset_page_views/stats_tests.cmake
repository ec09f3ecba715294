# Test files of the asset page's stats share.
list(APPEND asset_page_views_test_sources test_asset_stats_panel.cpp test_asset_stats_screen.cpp)
