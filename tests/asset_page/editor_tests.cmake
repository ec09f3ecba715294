# Test files of the asset page's editor share.
list(APPEND asset_page_test_sources test_asset_editor_draft.cpp test_asset_editor_platform.cpp)
