# Test files of the asset page's stats share.
list(APPEND asset_page_test_sources test_asset_stats_tiles.cpp test_asset_stats_platform.cpp)
