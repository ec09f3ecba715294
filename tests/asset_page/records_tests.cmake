# Test files of the asset page's records share.
list(APPEND asset_page_test_sources)
