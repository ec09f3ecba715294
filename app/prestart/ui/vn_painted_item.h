#pragma once

class QQuickPaintedItem;

namespace vantorel {

/// Lets a painted item hold its painted image only while it shows. The scene graph keeps a
/// painted item's image (in software, two: its own and the copy a paint detaches) for as long
/// as the item lives, hidden or not, and a screen keeps many hidden sheets, cards and glass
/// layers. Call it when the item shows or hides (itemChange's ItemVisibleHasChanged), or when
/// it comes to have something to paint or nothing: without contents the scene graph drops the
/// item's node and its image, and the item paints afresh when it has them again. True when
/// the contents went, for the item to let go of its own caches.
bool showPaintedContents(QQuickPaintedItem& item, bool shown);

} // namespace vantorel
