# Test files of the shell share.
list(APPEND ac_views_test_sources test_asset_control_shell.cpp test_asset_control_toolbar.cpp
  test_asset_control_motion.cpp)
