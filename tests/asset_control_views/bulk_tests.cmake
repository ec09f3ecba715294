# Test files of the bulk share.
list(APPEND ac_views_test_sources)
