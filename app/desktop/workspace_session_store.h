#pragma once

#include "core/account_document.h"
#include "core/json.h"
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

enum class WorkspaceTabKind {
    Web,
    Map,
    History,
    Maintenance,
    AssetControl,
    Prestart
};

/// The JSON name of a kind ("web", "map", "history", "maintenance", "assetControl", "prestart").
QString workspaceTabKindName(WorkspaceTabKind kind);

/// One saved tab of a workspace: a web page by its saved entry, or a native tab by its request.
struct WorkspaceTabSnapshot
{
    QString id;
    QString title;
    WorkspaceTabKind kind = WorkspaceTabKind::Web;
    std::optional<SavedTabEntry> web;
    std::optional<NativeHistoryTabRequest> history;
    std::optional<NativeMapTabRequest> map;
    std::optional<NativeMaintenanceTabRequest> maintenance;
    std::optional<NativeAssetControlTabRequest> assetControl;
    std::optional<NativePrestartTabRequest> prestart;

    static WorkspaceTabSnapshot fromJson(const Json& json, const QUrl& origin);
    Json toJson() const;
};

/// One saved window: its tabs and its split layout (a layout snapshot).
struct WorkspaceWindowSnapshot
{
    QString id;
    QList<WorkspaceTabSnapshot> tabs;
    Json layout = Json::object();
    std::optional<QRectF> geometry;

    static WorkspaceWindowSnapshot fromJson(const Json& json, const QUrl& origin);
    Json toJson() const;
};

/// A whole saved workspace: windows, the recently closed tabs and the active window.
struct WorkspaceSessionSnapshot
{
    QList<WorkspaceWindowSnapshot> windows;
    QList<WorkspaceTabSnapshot> recentlyClosed;
    QString activeWindow = QStringLiteral("primary");

    static WorkspaceSessionSnapshot fromJson(const Json& json, const QUrl& origin);
    Json toJson() const;
};

/// Reads and writes the workspace file of one account under "workspaces" in the
/// application-support directory, as the account's workspaces document; work on one file runs
/// one step after another.
class WorkspaceSessionStore
{
public:
    static constexpr qint64 maxFileBytes = 1048576;

    using DirectoryFunction = std::function<QString()>;
    explicit WorkspaceSessionStore(DirectoryFunction supportDirectory);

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

    AccountDocumentStore m_documents;
};

} // namespace vantorel
