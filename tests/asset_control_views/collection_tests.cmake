# Test files of the collection share.
list(APPEND ac_views_test_sources test_asset_control_asset_marks.cpp test_asset_control_collection.cpp
  test_asset_control_collection_screen.cpp)
