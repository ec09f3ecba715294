# The asset page's stats share: its headless files in vn_asset_control.
list(APPEND ac_data_sources asset_stats_tiles.h asset_stats_tiles.cpp)
