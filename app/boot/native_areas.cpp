/*
 * Checks each area before storing it, so that a lookup by kind matches at most one.
 */
#include "boot/native_areas.h"

#include <stdexcept>

namespace vantorel {

void NativeAreas::add(NativeArea area)
{
    if (area.kind.isEmpty() || !area.readRequest || !area.allowed)
        throw std::logic_error("A native area needs a kind, a request reader and an access rule.");
    if (find(area.kind))
        throw std::logic_error("A native area of this kind is registered already.");
    m_areas.append(std::move(area));
}

// The pointer goes into the list's storage, so a later add() can invalidate it.
const NativeArea* NativeAreas::find(const QString& kind) const
{
    for (const NativeArea& area : m_areas)
        if (area.kind == kind)
            return &area;
    return nullptr;
}

} // namespace vantorel
