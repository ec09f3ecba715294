# Test files of the hierarchy share.
list(APPEND ac_views_test_sources test_asset_control_hierarchy_tables.cpp test_asset_control_hierarchy_state.cpp
  test_asset_control_hierarchy_panes.cpp)
