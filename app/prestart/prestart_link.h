#pragma once

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace vantorel {

/// A pre-start request read from a platform link: the sticker code, the asset, the checklist
/// template and whether it takes over a pre-start someone else started. At least one of the
/// sticker code and the asset id is present.
class PrestartLink
{
public:
    /// A link the app builds itself (an asset id only, take-over off and the like). Throws
    /// std::invalid_argument when neither a sticker code nor an asset id is given.
    PrestartLink(std::optional<QString> serial, std::optional<qint64> assetId, std::optional<qint64> templateId,
                 bool takingOver);

    /// The link of `address` when it is a pre-start link of the platform `host`; none for
    /// anything else. Never throws for a malformed link.
    static std::optional<PrestartLink> fromUri(const QUrl& address, const QString& host);

    const std::optional<QString>& serial() const { return m_serial; }
    std::optional<qint64> assetId() const { return m_assetId; }
    std::optional<qint64> templateId() const { return m_templateId; }
    bool takingOver() const { return m_takingOver; }

    bool operator==(const PrestartLink&) const = default;

private:
    std::optional<QString> m_serial;
    std::optional<qint64> m_assetId;
    std::optional<qint64> m_templateId;
    bool m_takingOver = false;
};

} // namespace vantorel
