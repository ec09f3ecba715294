#pragma once

#include "core/account_document.h"
#include "core/json.h"
#include "desktop/native_areas.h"
#include "desktop/native_tab_requests.h"
#include "desktop/saved_tab_entry.h"
#include "desktop/workspace_account.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// The kinds of saved tab; a native area's tab is named by its area.
enum class WorkspaceTabKind {
    Web,
    Map,
    History,
    Prestart,
    NativeArea
};

/// One saved tab of a workspace: a web page by its saved entry, or a native tab by its request.
struct WorkspaceTabSnapshot
{
    QString id;
    QString title;
    WorkspaceTabKind kind = WorkspaceTabKind::Web;
    std::optional<SavedTabEntry> web;
    std::optional<NativeHistoryTabRequest> history;
    std::optional<NativeMapTabRequest> map;
    std::optional<NativePrestartTabRequest> prestart;
    /// The tab of a native area (kind NativeArea).
    std::optional<NativeAreaTab> area;

    /// The kind as the file names it ("web", "map", "history", "prestart" or the area's kind).
    QString kindName() const;
    /// Tabs of native areas are read through `areas`; a kind none of them has is refused.
    static WorkspaceTabSnapshot fromJson(const Json& json, const QUrl& origin, const NativeAreas& areas);
    Json toJson(const NativeAreas& areas) const;
};

/// One saved window: its tabs and its split layout (a layout snapshot).
struct WorkspaceWindowSnapshot
{
    QString id;
    QList<WorkspaceTabSnapshot> tabs;
    Json layout = Json::object();
    std::optional<QRectF> geometry;

    static WorkspaceWindowSnapshot fromJson(const Json& json, const QUrl& origin, const NativeAreas& areas);
    Json toJson(const NativeAreas& areas) const;
};

/// A whole saved workspace: windows, the recently closed tabs and the active window.
struct WorkspaceSessionSnapshot
{
    QList<WorkspaceWindowSnapshot> windows;
    QList<WorkspaceTabSnapshot> recentlyClosed;
    QString activeWindow = QStringLiteral("primary");

    static WorkspaceSessionSnapshot fromJson(const Json& json, const QUrl& origin, const NativeAreas& areas);
    Json toJson(const NativeAreas& areas) const;
};

/// Reads and writes the workspace file of one account under "workspaces" in the
/// application-support directory, as the account's workspaces document; work on one file runs
/// one step after another. Tabs of native areas are read and written through the areas given.
class WorkspaceSessionStore
{
public:
    static constexpr qint64 maxFileBytes = 1048576;

    using DirectoryFunction = std::function<QString()>;
    /// `areas` must outlive the store.
    WorkspaceSessionStore(const NativeAreas& areas, DirectoryFunction supportDirectory);

    /// The saved workspace, or an empty one when there is none; throws WorkspaceFormatException,
    /// JsonDecodeError or a file error.
    QCoro::Task<WorkspaceSessionSnapshot> load(WorkspaceAccount account) const;
    /// Replaces the account's file; the previous file stays when this throws.
    QCoro::Task<> save(WorkspaceAccount account, WorkspaceSessionSnapshot snapshot) const;

    /// The file of `account`; throws WorkspaceFormatException for an account without one.
    QString filePath(const WorkspaceAccount& account) const;

private:
    /// Throws WorkspaceFormatException for an account without a file.
    static DocumentAccount documentAccount(const WorkspaceAccount& account);

    const NativeAreas& m_areas;
    AccountDocumentStore m_documents;
};

} // namespace vantorel
