#include "desktop/native_areas.h"

#include <stdexcept>

namespace vantorel {

void NativeAreas::add(NativeArea area)
{
    // A cast, not "!": the rule's account type is only declared here, and "!" would look it up.
    if (area.kind.isEmpty() || !area.readRequest || !static_cast<bool>(area.allowed))
        throw std::logic_error("A native area needs a kind, a request reader and an access rule.");
    if (find(area.kind))
        throw std::logic_error("A native area of this kind is registered already.");
    m_areas.append(std::move(area));
}

const NativeArea* NativeAreas::find(const QString& kind) const
{
    for (const NativeArea& area : m_areas)
        if (area.kind == kind)
            return &area;
    return nullptr;
}

} // namespace vantorel
