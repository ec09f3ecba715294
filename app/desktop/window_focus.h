#pragma once

namespace vantorel {

/// Takes the keyboard focus from whatever item of the focused window holds it (a text field
/// stops editing); nothing without a GUI application or a focused Qt Quick window.
void releaseKeyboardFocus();

} // namespace vantorel
