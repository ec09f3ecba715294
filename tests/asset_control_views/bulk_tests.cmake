# Test files of the bulk share.
list(APPEND ac_views_test_sources test_asset_control_bulk_dialog.cpp test_asset_control_bulk_action.cpp
  test_asset_control_bulk_screen.cpp json_compare.h)
