# Test files of the hierarchy share.
list(APPEND ac_views_test_sources)
