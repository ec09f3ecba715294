# The shell: layout, header, toolbars, menus, keys and motion.
list(APPEND ac_ui_sources)
list(APPEND ac_ui_qml)
