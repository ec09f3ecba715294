/*
 * Loads the accounts from JSON and finds them by id or by credentials. fromJson() fills a local
 * directory and returns it only once each entry has passed, so a throw leaves no half-read list.
 * The lookups scan in file order, return the first match and give pointers into the list, or null.
 */
#include "sim/accounts.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace vantorel::sim {

AccountDirectory AccountDirectory::fromJson(const QByteArray& json)
{
    // From here on at() throws when a key is missing, while value() falls back to its default.
    const auto doc = nlohmann::json::parse(json.constBegin(), json.constEnd());
    AccountDirectory dir;
    for (const auto& a : doc.at("accounts")) {
        Account acc;
        acc.websiteUserId = a.at("website_user_id").get<int>();
        acc.username = QString::fromStdString(a.at("username").get<std::string>());
        acc.password = QString::fromStdString(a.at("password").get<std::string>());
        acc.name = QString::fromStdString(a.at("name").get<std::string>());
        if (a.contains("email") && a["email"].is_string())
            acc.email = QString::fromStdString(a["email"].get<std::string>());
        acc.isSuperuser = a.value("is_superuser", false);
        const auto& clients = a.at("clients");
        // Either the string "all" or a list of ids such as [3, 7].
        if (clients.is_string() && clients.get<std::string>() == "all")
            acc.allClients = true;
        else
            for (const auto& c : clients)
                acc.clients.append(c.get<int>());
        acc.mapAccess = a.value("map_access", true);
        acc.canImmobilise = a.value("can_immobilise", false);
        acc.canWriteSharedGauges = a.value("can_write_shared_gauges", false);
        acc.canWriteClientGauges = a.value("can_write_client_gauges", false);
        // Defaults to the superuser flag, so it has to be read after it.
        acc.geofenceManage = a.value("geofence_manage", acc.isSuperuser);
        acc.theme = QString::fromStdString(a.value("theme", std::string("light")));
        if (acc.websiteUserId <= 0 || acc.username.isEmpty() || acc.password.isEmpty())
            throw std::runtime_error("accounts file: every account needs an id, a username and a password");
        dir.m_accounts.append(acc);
    }
    return dir;
}

// Finds deleted accounts too, unlike authenticate().
Account* AccountDirectory::byId(int websiteUserId)
{
    for (Account& a : m_accounts)
        if (a.websiteUserId == websiteUserId)
            return &a;
    return nullptr;
}

const Account* AccountDirectory::byId(int websiteUserId) const
{
    return const_cast<AccountDirectory*>(this)->byId(websiteUserId);
}

const Account* AccountDirectory::authenticate(const QString& username, const QString& password) const
{
    // Only the username is trimmed: " ann " signs in as "ann", but a blank typed in the password
    // counts. Both comparisons are case-sensitive.
    for (const Account& a : m_accounts)
        if (!a.deleted && a.username == username.trimmed() && a.password == password)
            return &a;
    return nullptr;
}

} // namespace vantorel::sim
