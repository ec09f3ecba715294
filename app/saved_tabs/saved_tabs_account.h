#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// The verified identity of the signed-in platform user: the platform origin and website user
/// id, with the name, e-mail and superuser flag. Its namespace keys every per-account file,
/// store and sync engine; two accounts are the same exactly when their namespaces are equal.
struct SavedTabsAccount
{
    QUrl origin;
    qint64 websiteUserId = 0;
    QString name;
    std::optional<QString> email;
    bool isSuperuser = false;

    /// The origin (scheme, "://", host, ":" and the port only when not the default), "|" and
    /// the decimal website user id.
    QString accountNamespace() const;
    bool sameAccount(const SavedTabsAccount& other) const { return accountNamespace() == other.accountNamespace(); }
};

/// The shape of the rule that admits an account to a native area in roll-out: a superuser
/// always, an account without an e-mail never, any other one when `emailAdmitted` accepts its
/// e-mail as it was given.
bool nativeAreaAdmits(const std::optional<SavedTabsAccount>& account,
                      const std::function<bool(const QString& email)>& emailAdmitted);

/// A failure of a saved-tabs or account feature: a sentence for the user and, for some, the
/// HTTP status that caused it.
class SavedTabsAccountException : public std::runtime_error
{
public:
    explicit SavedTabsAccountException(const QString& message, std::optional<int> statusCode = std::nullopt);

    QString message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }

private:
    QString m_message;
    std::optional<int> m_statusCode;
};

} // namespace vantorel
