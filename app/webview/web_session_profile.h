#pragma once

#include <QRgb>
#include <QString>

#include <optional>

namespace vantorel {

/// The web session a tab belongs to: the signed-in user's own ("primary") or an isolated
/// session of another platform user ("isolated-" and a version-4 UUID). Every per-session
/// map of the web workspace is keyed by its identifier.
class WebSessionProfile
{
public:
    static constexpr QRgb primaryAccent = 0xFF1976D2;

    /// The one primary profile: "primary", label "You", the primary accent.
    static const WebSessionProfile& primary();
    /// An isolated session of `websiteUserId`; `identifier` must start with "isolated-".
    static WebSessionProfile isolated(QString identifier, qint64 websiteUserId, QString label,
                                      std::optional<QString> email, QRgb accent);

    const QString& identifier() const { return m_identifier; }
    bool isPrimary() const { return m_primary; }
    /// Set for isolated sessions only.
    std::optional<qint64> websiteUserId() const { return m_websiteUserId; }
    const QString& label() const { return m_label; }
    const std::optional<QString>& email() const { return m_email; }
    QRgb accent() const { return m_accent; }

    friend bool operator==(const WebSessionProfile&, const WebSessionProfile&) = default;

private:
    WebSessionProfile() = default;

    QString m_identifier;
    bool m_primary = false;
    std::optional<qint64> m_websiteUserId;
    QString m_label;
    std::optional<QString> m_email;
    QRgb m_accent = primaryAccent;
};

} // namespace vantorel
