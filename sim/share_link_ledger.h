#pragma once

#include <QList>
#include <QString>

namespace vantorel::sim {

/// One public link to a window of an asset's history.
struct SimShareLink
{
    QString token;
    int assetId = 0;
    int createdBy = 0; // website user id
    QString label;
    qint64 windowStartMs = 0;
    qint64 windowEndMs = 0;
    qint64 expiresMs = 0;
    bool revoked = false;
    int viewCount = 0;
};

/// The share links the platform holds, newest first.
class ShareLinkLedger
{
public:
    QList<SimShareLink>& links() { return m_links; }
    SimShareLink* find(const QString& token);
    /// Removes a link as another user's clean-up would; false when there was none.
    bool remove(const QString& token);
    /// A fresh token: 32 random bytes as unpadded URL-safe Base64.
    static QString newToken();

private:
    QList<SimShareLink> m_links;
};

} // namespace vantorel::sim
