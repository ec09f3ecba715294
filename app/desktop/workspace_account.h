#pragma once

#include <QString>
#include <QUrl>

namespace vantorel {

/// The signed-in platform account a saved workspace belongs to: its origin and website user
/// id, whose namespace keys the account's workspace file.
struct WorkspaceAccount
{
    QUrl origin;
    qint64 websiteUserId = 0;
    /// The namespace as the signed-in account gives it; when empty it is made from the origin.
    QString accountNamespace;

    /// The origin, "|" and the website user id.
    QString namespaceKey() const
    {
        if (!accountNamespace.isEmpty())
            return accountNamespace;
        return origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash)
            + QLatin1Char('|') + QString::number(websiteUserId);
    }

    friend bool operator==(const WorkspaceAccount&, const WorkspaceAccount&) = default;
};

} // namespace vantorel
