#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace vantorel {

struct SavedTabsAccount;

/// The title-bar button that opens an area's tab.
struct NativeAreaButton
{
    QString objectName;
    QString icon;
    QString tooltip;
};

/// The card of the native home that opens an area.
struct NativeAreaCard
{
    QString key;
    QString title;
    QString subtitle;
    QString icon;
};

/// A native area that opens as a workspace tab behind an account check, described once: its
/// tab kind (as the workspace file names it), its request read from JSON, who may open it, and
/// how its tabs, its button and its home card show.
struct NativeArea
{
    QString kind;
    /// The request as the area reads it, written back; throws WorkspaceFormatException when the
    /// JSON is not one. Without JSON, the area's default request.
    std::function<Json(const std::optional<Json>& request)> readRequest;
    /// Whether the verified account may open the area.
    std::function<bool(const std::optional<SavedTabsAccount>& account)> allowed;
    /// The member of a saved tab that holds the request; the kind itself when empty.
    QString requestMember;
    /// The title of a tab for a request the area read; the kind when there is none.
    std::function<QString(const Json& request)> title;
    /// The icon of its tabs in tab lists and pane bars.
    QString tabIcon;
    /// The platform page that does the same job, for the menu's current page.
    QString platformPath;
    /// The assistant its tabs talk to.
    QString assistantAgent = QStringLiteral("fleet");
    NativeAreaButton button;
    NativeAreaCard card;

    QString member() const { return requestMember.isEmpty() ? kind : requestMember; }
    QString titleOf(const Json& request) const { return title ? title(request) : kind; }
};

/// A tab of a native area: the area's kind and its request as the area wrote it.
struct NativeAreaTab
{
    QString kind;
    Json request;

    friend bool operator==(const NativeAreaTab& a, const NativeAreaTab& b)
    {
        return a.kind == b.kind && encodeJson(a.request) == encodeJson(b.request);
    }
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

/// The areas of this app (asset control and maintenance), registered at the entry.
const NativeAreas& standardNativeAreas();

} // namespace vantorel
