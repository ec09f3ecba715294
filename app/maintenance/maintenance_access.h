#pragma once

#include "core/area_exception.h"
#include "saved_tabs/saved_tabs_account.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantorel {

class AreaClientSession;
class LiveMapApi;

struct MaintenanceFailureFlags
{
    bool serverUpdateRequired = false;
    bool conflict = false;
    bool reopen = false;
};

/// A failure of maintenance: a sentence for the user, three flags and the HTTP status.
class MaintenanceException : public AreaException<MaintenanceFailureFlags>
{
public:
    using Flags = MaintenanceFailureFlags;
    using AreaException::AreaException;

    bool reopen() const { return flags().reopen; }
};

/// The addresses admitted to native maintenance besides superusers: one test account in the
/// delivered configuration.
QStringList nativeMaintenanceAdmittedAddresses();

/// Whether the account may use native maintenance: a superuser, or an account whose e-mail,
/// trimmed and lower-cased, is one of the admitted addresses.
bool canUseNativeMaintenance(const std::optional<SavedTabsAccount>& account);

/// What a maintenance workspace loads through (the data layer of maintenance fills it).
class MaintenanceRepository
{
public:
    virtual ~MaintenanceRepository() = default;
    virtual void close() = 0;
};

/// The maintenance client of one verified account: it owns the workspace's platform client.
class NativeMaintenanceApi : public MaintenanceRepository
{
public:
    /// `websiteUserId` must be a maintenance id ("^[1-9][0-9]{0,9}$").
    NativeMaintenanceApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId);
    ~NativeMaintenanceApi() override;

    LiveMapApi& client() const { return *m_client; }
    const QString& websiteUserId() const { return m_websiteUserId; }
    void close() override;

private:
    std::unique_ptr<LiveMapApi> m_client;
    QString m_websiteUserId;
};

/// The maintenance client of the session's verified account, after the session cookie, the
/// account check and the access rule held; fails with MaintenanceException (or the account
/// check's own failure).
QCoro::Task<std::unique_ptr<MaintenanceRepository>>
openMaintenanceRepository(std::shared_ptr<AreaClientSession> session);

} // namespace vantorel
