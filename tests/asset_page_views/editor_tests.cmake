# Test files of the asset page's editor share.
list(APPEND asset_page_views_test_sources test_asset_editor_screen.cpp)
