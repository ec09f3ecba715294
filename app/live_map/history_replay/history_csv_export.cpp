#include "live_map/history_replay/history_csv_export.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vantorel::history_csv {

namespace {

bool startsLikeFormula(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.at(0);
    return first == u'=' || first == u'+' || first == u'@' || first == u'-' || first == u'\t' || first == u'\r';
}

bool plainDecimal(const QString& text)
{
    static const QRegularExpression decimal(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+(\\.[0-9]+)?")));
    return decimal.match(text).hasMatch();
}

QString quoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 3);
    out.append(u'"');
    for (QChar c : text) {
        if (c == u'"')
            out.append(u'"');
        out.append(c);
    }
    out.append(u'"');
    return out;
}

/// A property value as its cell: numbers and flags bare, texts guarded, structures as JSON.
QString propertyCell(const Json* value)
{
    if (!value || value->is_null())
        return quoted({});
    if (value->is_boolean())
        return numberCell(value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false"));
    if (value->is_number_integer())
        return numberCell(QString::fromStdString(value->dump()));
    if (value->is_number_float())
        return numberCell(numberText(value->get<double>()));
    if (value->is_string())
        return textCell(jsonQString(value->get_ref<const std::string&>()));
    return textCell(QString::fromUtf8(encodeJson(*value)));
}

} // namespace

QString numberText(double value)
{
    if (value == 0)
        return QStringLiteral("0.0");
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NaN")
                                 : (value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    // "-d.ddde±XX": the significant digits and the power of ten of the first one.
    const bool negative = scientific.front() == '-';
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.')
            digits.push_back(scientific[i]);
    }
    const int exponent = std::stoi(scientific.substr(e + 1));
    std::string out = negative ? "-" : "";
    const double magnitude = std::abs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        const int point = exponent + 1;
        if (point <= 0) {
            out += "0." + std::string(std::size_t(-point), '0') + digits;
        } else if (std::size_t(point) >= digits.size()) {
            out += digits + std::string(std::size_t(point) - digits.size(), '0') + ".0";
        } else {
            out += digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
        }
    } else {
        out += digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
    }
    return QString::fromStdString(out);
}

QString textCell(const QString& text)
{
    if (startsLikeFormula(text) && !plainDecimal(text))
        return quoted(u'\'' + text);
    return quoted(text);
}

QString numberCell(const QString& digits)
{
    return quoted(digits);
}

QString localTime(HistoryTimeUs time, const QTimeZone& zone)
{
    const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    const int micros = int(time - ms * 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, zone);
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}

QByteArray csv(const AssetHistory& history, const QTimeZone& zone)
{
    const auto& records = history.records();
    // Properties are decoded once per pass rather than kept: a long history holds few trees.
    QSet<QString> keySet;
    for (const AssetHistoryRecord& record : records) {
        const Json object = record.properties();
        for (auto member = object.begin(); member != object.end(); ++member)
            keySet.insert(jsonQString(member.key()));
    }
    QStringList keys(keySet.begin(), keySet.end());
    // Code-unit order, as QString compares.
    std::sort(keys.begin(), keys.end());
    QList<std::string> utf8Keys;
    utf8Keys.reserve(keys.size());
    for (const QString& key : keys)
        utf8Keys.append(key.toStdString());

    QString text;
    QStringList header{QStringLiteral("Time"), QStringLiteral("Event"), QStringLiteral("Latitude"),
                       QStringLiteral("Longitude")};
    header.append(keys);
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (i > 0)
            text.append(u',');
        text.append(textCell(header.at(i)));
    }
    for (qsizetype r = 0; r < records.size(); ++r) {
        const AssetHistoryRecord& record = records.at(r);
        text.append(QLatin1String("\r\n"));
        text.append(textCell(localTime(record.time, zone)));
        text.append(u',');
        text.append(textCell(record.eventLabel()));
        text.append(u',');
        text.append(record.latitude ? numberCell(numberText(*record.latitude)) : quoted({}));
        text.append(u',');
        text.append(record.longitude ? numberCell(numberText(*record.longitude)) : quoted({}));
        const Json object = record.properties();
        for (const std::string& key : std::as_const(utf8Keys)) {
            text.append(u',');
            const auto found = object.find(key);
            text.append(propertyCell(found == object.end() ? nullptr : &*found));
        }
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString fileStem(const QString& reference, const QString& name)
{
    const QString source = reference.isEmpty() ? name : reference;
    QString stem;
    stem.reserve(source.size());
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char16_t u = source.at(i).unicode();
        const bool kept =
            (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
        stem.append(kept ? QChar(u) : QChar(u'_'));
        // A character beyond the basic plane is one character, two code units.
        if (source.at(i).isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate())
            ++i;
    }
    return stem;
}

QString fileDate(const AssetHistoryWindow& window)
{
    return window.start().toString(Qt::ISODate).left(10);
}

} // namespace vantorel::history_csv
