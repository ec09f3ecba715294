#pragma once

#include "webview/web_session_profile.h"

#include <QHash>
#include <QList>
#include <QRgb>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// A failure of an isolated user session, with one sentence for the user.
class WebSessionException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// True for the platform's sign-in-as-another-user link: the platform origin's scheme, host
/// and port, no user info, path exactly "/super_user_switch_login/".
bool isIsolatedSwitchUrl(const QUrl& url);
/// The website user id of a switch link: exactly one "website_user_id" value matching
/// "^[1-9][0-9]*$" that fits 64 bits; none otherwise.
std::optional<qint64> isolatedSwitchUserId(const QUrl& url);

/// The accent colours of isolated users: the first colour a user got stays theirs.
class WebSessionAccents
{
public:
    QRgb accentFor(qint64 websiteUserId);

private:
    QList<qint64> m_order;
    QHash<qint64, QRgb> m_colours;
};

/// The label of the confirmation for a user: trimmed, cut to 160 characters and "…".
QString isolatedSessionLabel(const std::optional<QString>& label);
/// The question asked before opening another user's session.
QString isolatedSessionQuestion(const QString& label, qint64 websiteUserId);
/// The label of an opened isolated profile: the name, else the e-mail, else "User <id>".
QString isolatedProfileLabel(const QString& name, const QString& email, qint64 websiteUserId);

} // namespace vantorel
