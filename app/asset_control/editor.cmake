# The asset page's editor share: its headless files in vn_asset_control.
list(APPEND ac_data_sources
  asset_control_editor_session.h asset_control_editor_session.cpp
  asset_control_editor_flow.h asset_control_editor_flow.cpp)
