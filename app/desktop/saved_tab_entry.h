#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace vantorel {

/// One saved platform page: in a tab set, or a web tab of the saved workspace.
struct SavedTabEntry
{
    QString id;
    QString title;
    QUrl url;
    /// Set when the page belongs to an isolated session of this platform user.
    std::optional<qint64> targetWebsiteUserId;
    std::optional<QString> userName;
    /// 32-bit ARGB colour of that isolated session.
    std::optional<quint32> colour;

    /// Reads the form only (the address rule is separate); throws WorkspaceFormatException.
    static SavedTabEntry fromJson(const Json& json);
    Json toJson() const;

    friend bool operator==(const SavedTabEntry&, const SavedTabEntry&) = default;
};

/// What a restore of saved or workspace tabs reports.
struct SavedTabsRestoreResult
{
    int opened = 0;
    int alreadyOpen = 0;
    QStringList failures;
};

/// Whether a page address may ever be saved, stored or reopened for the platform at `origin`:
/// https on the same origin, no sign-in, session or command pages, no secret in the query or
/// fragment. Never throws.
bool savedTabUrlIsAllowed(const QUrl& url, const QUrl& origin);
/// savedTabUrlIsAllowed() against the configured platform origin.
bool isSaveableTabUrl(const QUrl& url);

} // namespace vantorel
