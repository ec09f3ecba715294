# Test files of the collection share.
list(APPEND ac_views_test_sources)
