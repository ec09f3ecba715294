#include "webview/isolated_sessions.h"

#include "config.h"
#include "core/isolated_text.h"

#include <QColor>
#include <QUrlQuery>

#include <cmath>

namespace vantorel {

bool isIsolatedSwitchUrl(const QUrl& url)
{
    const QUrl origin(VantorelConfig::platformOrigin());
    return url.isValid() && url.scheme() == origin.scheme()
        && url.host().compare(origin.host(), Qt::CaseInsensitive) == 0 && url.port(443) == origin.port(443)
        && url.userInfo().isEmpty() && url.path(QUrl::FullyEncoded) == QLatin1String("/super_user_switch_login/");
}

std::optional<qint64> isolatedSwitchUserId(const QUrl& url)
{
    if (!isIsolatedSwitchUrl(url))
        return std::nullopt;
    QStringList values;
    for (const QString& piece : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        QString name = eq < 0 ? piece : piece.left(eq);
        QString value = eq < 0 ? QString() : piece.mid(eq + 1);
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QString decodedName = QUrl::fromPercentEncoding(name.toUtf8());
        if (decodedName != QLatin1String("website_user_id"))
            continue;
        // A malformed escape reads as no user.
        const QByteArray raw = value.toUtf8();
        for (qsizetype i = 0; i < raw.size(); ++i)
            if (raw[i] == '%'
                && (i + 2 >= raw.size() || !std::isxdigit(static_cast<unsigned char>(raw[i + 1]))
                    || !std::isxdigit(static_cast<unsigned char>(raw[i + 2]))))
                return std::nullopt;
        values.append(QUrl::fromPercentEncoding(raw));
    }
    if (values.size() != 1)
        return std::nullopt;
    const QString& text = values.first();
    if (text.isEmpty() || text.front() == QLatin1Char('0'))
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id < 1)
        return std::nullopt;
    return id;
}

QRgb WebSessionAccents::accentFor(qint64 websiteUserId)
{
    if (const auto it = m_colours.constFind(websiteUserId); it != m_colours.constEnd())
        return *it;
    static const QRgb palette[] = {0xFFE67E22, 0xFF9B59B6, 0xFF00897B, 0xFFD64D79, 0xFF6C8E23, 0xFF795548};
    const qsizetype n = m_order.size();
    QRgb colour;
    if (n < 6) {
        colour = palette[n];
    } else {
        double hue = std::fmod(double(n) * 137.508, 360.0);
        if (hue < 0)
            hue += 360.0;
        colour = QColor::fromHslF(float(hue / 360.0), 0.62f, 0.48f, 1.0f).rgba();
    }
    m_order.append(websiteUserId);
    m_colours.insert(websiteUserId, colour);
    return colour;
}

QString isolatedSessionLabel(const std::optional<QString>& label)
{
    const QString trimmed = label.value_or(QString()).trimmed();
    if (trimmed.size() > 160)
        return trimmed.left(160) + QStringLiteral("…");
    return trimmed;
}

QString isolatedSessionQuestion(const QString& label, qint64 websiteUserId)
{
    const QString who = label.isEmpty() ? QStringLiteral("website user #%1").arg(websiteUserId)
                                        : isolatedText(label) + QStringLiteral(" (website user #%1)").arg(websiteUserId);
    return QStringLiteral("Open ") + who
        + QStringLiteral(" in a separate web session? Your existing sessions will stay signed in. This user will only "
                         "use web tabs.");
}

QString isolatedProfileLabel(const QString& name, const QString& email, qint64 websiteUserId)
{
    if (!name.trimmed().isEmpty())
        return name.trimmed();
    if (!email.trimmed().isEmpty())
        return email.trimmed();
    return QStringLiteral("User %1").arg(websiteUserId);
}

} // namespace vantorel
