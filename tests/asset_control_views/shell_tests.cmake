# Test files of the shell share.
list(APPEND ac_views_test_sources)
