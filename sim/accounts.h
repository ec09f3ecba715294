#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace vantorel::sim {

/// One demo account of the platform, as the data file describes it.
struct Account
{
    int websiteUserId = 0;
    QString username;
    QString password; // demo data only
    QString name;
    std::optional<QString> email;
    bool isSuperuser = false;
    bool allClients = false; // sees every client
    QList<int> clients;      // the clients it belongs to when not all
    bool mapAccess = true;
    bool canImmobilise = false;
    bool canWriteSharedGauges = false; // the gauge layout everyone sees for an asset
    bool canWriteClientGauges = false; // the client's default gauge layout
    bool geofenceManage = false; // may create, change and delete geofences and their alerts
    QString theme = QStringLiteral("light");
    bool deleted = false;
    int unreadNotifications = 3; // the count the notification bell shows

    bool seesClient(int clientId) const { return allClients || clients.contains(clientId); }
};

/// The platform's accounts: loaded from the data file, changed only by the control interface
/// and by a user's own theme choice.
class AccountDirectory
{
public:
    /// Reads the accounts file; throws std::runtime_error on a malformed file.
    static AccountDirectory fromJson(const QByteArray& json);

    const QList<Account>& accounts() const { return m_accounts; }
    Account* byId(int websiteUserId);
    const Account* byId(int websiteUserId) const;
    /// The account that these credentials sign in, when it exists and is not deleted.
    const Account* authenticate(const QString& username, const QString& password) const;

private:
    QList<Account> m_accounts;
};

} // namespace vantorel::sim
