# The shell: layout, header, toolbars, menus, keys and motion.
list(APPEND ac_ui_sources asset_control_shell_layout.h asset_control_shell_layout.cpp asset_control_shell_state.h
  asset_control_shell_state.cpp asset_control_motion.h asset_control_motion.cpp
  asset_control_toolbar_state.h asset_control_toolbar_state.cpp)
list(APPEND ac_ui_qml AssetControlBrowser.qml AssetControlPageHeader.qml AssetControlBrowserHeader.qml
  AssetControlResizer.qml AssetControlMessage.qml AssetControlMessageBar.qml AssetControlPulse.qml
  AssetControlEntrance.qml AssetControlSpin.qml AssetControlHoverLift.qml AssetControlBone.qml
  AssetControlListSkeleton.qml AssetControlBrowseButton.qml AssetControlChoiceMenu.qml AssetControlMoreMenu.qml
  AssetControlShortcutsDialog.qml AssetControlLoadedControls.qml AssetControlSearchField.qml
  AssetControlFavouritesButton.qml AssetControlViewMapButton.qml AssetControlBrowseControls.qml
  AssetControlComboBox.qml)
