#pragma once

#include "core/json.h"
#include "saved_tabs/saved_tabs_account.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vantorel {

/// A native area that opens as a workspace tab behind an account check, described once: its
/// tab kind (as the workspace file names it), its request read from JSON, and who may open it.
struct NativeArea
{
    QString kind;
    /// The request as the area reads it, written back; throws WorkspaceFormatException when the
    /// JSON is not one. Without JSON, the area's default request.
    std::function<Json(const std::optional<Json>& request)> readRequest;
    /// Whether the verified account may open the area.
    std::function<bool(const std::optional<SavedTabsAccount>& account)> allowed;
};

/// The native areas the app offers, in the order they were registered.
class NativeAreas
{
public:
    /// Throws std::logic_error for a kind registered before or a description with a part missing.
    void add(NativeArea area);
    const NativeArea* find(const QString& kind) const;
    const QList<NativeArea>& all() const { return m_areas; }

private:
    QList<NativeArea> m_areas;
};

/// The areas of this app: asset control and maintenance.
const NativeAreas& standardNativeAreas();

} // namespace vantorel
