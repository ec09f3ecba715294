/*
 * Builds session profiles through the private constructor: one shared primary object, created on
 * first use, and isolated ones returned by value after their inputs are checked.
 */
#include "webview/web_session_profile.h"

#include <stdexcept>

namespace vantorel {

const WebSessionProfile& WebSessionProfile::primary()
{
    static const WebSessionProfile profile = [] {
        WebSessionProfile p;
        p.m_identifier = QStringLiteral("primary");
        p.m_primary = true;
        p.m_label = QStringLiteral("You");
        p.m_accent = primaryAccent;
        return p;
    }();
    return profile;
}

WebSessionProfile WebSessionProfile::isolated(QString identifier, qint64 websiteUserId, QString label,
                                              std::optional<QString> email, QRgb accent)
{
    // The prefix keeps an isolated identifier from ever equal to "primary"; a user id of 0 throws
    // before a profile is built.
    if (!identifier.startsWith(QLatin1String("isolated-")) || websiteUserId < 1)
        throw std::invalid_argument("An isolated session needs an isolated identifier and a user id.");
    WebSessionProfile p;
    p.m_identifier = std::move(identifier);
    p.m_websiteUserId = websiteUserId;
    p.m_label = std::move(label);
    p.m_email = std::move(email);
    p.m_accent = accent;
    return p;
}

} // namespace vantorel
