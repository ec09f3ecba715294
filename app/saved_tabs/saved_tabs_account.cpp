/*
 * Builds the text that tells accounts apart, decides whether an account may enter a native area,
 * and carries failures with an optional status code.
 */
#include "saved_tabs/saved_tabs_account.h"

#include "core/account_document.h"

namespace vantorel {

QString SavedTabsAccount::accountNamespace() const
{
    QString originText;
    try {
        originText = serialisedOrigin(origin);
    } catch (const std::invalid_argument&) {
        // An unusable origin still names something stable, and never another account's files.
        originText = origin.toString(QUrl::FullyEncoded);
    }
    return originText + QLatin1Char('|') + QString::number(websiteUserId);
}

bool nativeAreaAdmits(const std::optional<SavedTabsAccount>& account,
                      const std::function<bool(const QString& email)>& emailAdmitted)
{
    if (!account)
        return false;
    if (account->isSuperuser)
        return true;
    // The e-mail is tested first, so the callback is not run without one; it must hold a function
    // by then, as calling an empty std::function throws.
    return account->email && emailAdmitted(*account->email);
}

SavedTabsAccountException::SavedTabsAccountException(const QString& message, std::optional<int> statusCode)
    : std::runtime_error(message.toStdString())
    , m_message(message)
    , m_statusCode(statusCode)
{ }

} // namespace vantorel
