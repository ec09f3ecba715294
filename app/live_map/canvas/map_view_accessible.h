#pragma once

namespace vantorel {

/// Lets assistive technology see the markers of every MapView: they are drawn, not items, so
/// the map answers for them as buttons of its own. Installed once, by the first map made.
void installMapViewAccessibility();

} // namespace vantorel
