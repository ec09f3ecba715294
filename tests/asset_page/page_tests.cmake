# Test files of the asset page's page share.
list(APPEND asset_page_test_sources)
