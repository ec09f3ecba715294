#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// A profile preference message that does not have the expected form; carries one of the
/// reader's sentences.
class ProfilePreferencesFormatException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One client the account menu offers.
struct ProfileClientOption
{
    /// At most 200 characters without control characters; may be empty.
    QString value;
    /// 1 to 200 characters, not blank, without control characters.
    QString label;
    bool selected = false;

    friend bool operator==(const ProfileClientOption&, const ProfileClientOption&) = default;
};

/// The theme and client choices a signed-in platform page offers in its account menu, as its
/// page object read them; an apply must present the same stamp.
class ProfilePreferences
{
public:
    static constexpr int maxMessageText = 2500000;
    static constexpr int maxStamp = 2400000;
    static constexpr int maxDocumentId = 200;
    static constexpr int maxUrl = 8192;
    static constexpr int maxThemes = 3;
    static constexpr int maxClients = 5000;
    static constexpr int maxClientText = 200;

    /// Reads what the read script returned (an object, or its JSON text) for the platform at
    /// `origin`. Throws ProfilePreferencesFormatException with the reason, or JsonDecodeError
    /// for text that is not JSON.
    static ProfilePreferences fromMessage(const Json& message, const QUrl& origin);

    const QString& documentId() const { return m_documentId; }
    const QString& stamp() const { return m_stamp; }
    /// The selected theme, one of themes(), or none.
    const std::optional<QString>& theme() const { return m_theme; }
    /// Distinct values among "light", "dark" and "glass", in the page's order.
    const QStringList& themes() const { return m_themes; }
    /// Distinct values, at most one selected, in the page's order.
    const QList<ProfileClientOption>& clients() const { return m_clients; }
    bool hasClients() const { return !m_clients.isEmpty(); }
    /// The label of the selected client, or none.
    std::optional<QString> selectedClientLabel() const;

private:
    ProfilePreferences() = default;

    QString m_documentId;
    QString m_stamp;
    std::optional<QString> m_theme;
    QStringList m_themes;
    QList<ProfileClientOption> m_clients;
};

} // namespace vantorel
