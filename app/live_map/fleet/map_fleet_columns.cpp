#include "live_map/fleet/map_fleet_columns.h"

#include "core/validation.h"
#include "live_map/gauges/gauge_keys.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

namespace vantorel {

namespace {

const QLatin1String gaugePrefix("gauge:");
constexpr qsizetype maxColumnIdLength = 256;

struct FixedColumn
{
    QString id;
    QString label;
};

const QList<FixedColumn>& fixedColumns()
{
    static const QList<FixedColumn> columns{
        {QStringLiteral("reference"), QStringLiteral("Reference")},
        {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("status"), QStringLiteral("Status")},
        {QStringLiteral("reported"), QStringLiteral("Last report")},
        {QStringLiteral("speed"), QStringLiteral("Speed")},
        {QStringLiteral("voltage"), QStringLiteral("Voltage")},
        {QStringLiteral("site"), QStringLiteral("Site")},
        {QStringLiteral("client"), QStringLiteral("Client")},
        {QStringLiteral("serial"), QStringLiteral("Serial number")},
        {QStringLiteral("category"), QStringLiteral("Category")},
        {QStringLiteral("address"), QStringLiteral("Address")},
        {QStringLiteral("recorded"), QStringLiteral("Record time")},
        {QStringLiteral("ignition"), QStringLiteral("Ignition")},
        {QStringLiteral("movement"), QStringLiteral("Movement")},
        {QStringLiteral("battery"), QStringLiteral("Battery voltage")},
        {QStringLiteral("temperature"), QStringLiteral("Device temperature")},
        {QStringLiteral("signal"), QStringLiteral("Cellular signal")},
        {QStringLiteral("fuel"), QStringLiteral("Fuel level")},
        {QStringLiteral("gps"), QStringLiteral("GPS signal")},
        {QStringLiteral("altitude"), QStringLiteral("Altitude")},
        {QStringLiteral("heading"), QStringLiteral("Heading")},
        {QStringLiteral("latitude"), QStringLiteral("Latitude")},
        {QStringLiteral("longitude"), QStringLiteral("Longitude")},
    };
    return columns;
}

const QHash<QString, QString>& fixedLabels()
{
    static const QHash<QString, QString> labels = [] {
        QHash<QString, QString> result;
        for (const FixedColumn& column : fixedColumns())
            result.insert(column.id, column.label);
        return result;
    }();
    return labels;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// decodeURIComponent's reading: every "%" starts two hexadecimal digits, and the bytes must be
// UTF-8; "+" stays a plus sign.
std::optional<QString> decodeUriComponent(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            const qsizetype next = text.indexOf(u'%', i);
            const qsizetype end = next < 0 ? text.size() : next;
            bytes.append(text.sliced(i, end - i).toUtf8());
            i = end;
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexDigit(text[i + 1]);
        const int low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 3;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool hasGaugeKeyControl(QStringView key)
{
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}

} // namespace

namespace map_fleet_columns {

const QStringList& fixedIds()
{
    static const QStringList ids = [] {
        QStringList result;
        for (const FixedColumn& column : fixedColumns())
            result.append(column.id);
        return result;
    }();
    return ids;
}

bool isFixedId(const QString& id)
{
    return fixedLabels().contains(id);
}

std::optional<QString> trackerGaugeName(const QString& id)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("speed"), QStringLiteral("speed")},
        {QStringLiteral("temperature"), QStringLiteral("temperature")},
        {QStringLiteral("altitude"), QStringLiteral("altitude")},
    };
    const auto found = names.constFind(id);
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

bool isTelemetryId(const QString& id)
{
    return id == QLatin1String("fuel") || id == QLatin1String("voltage") || id == QLatin1String("battery")
        || id == QLatin1String("signal") || id == QLatin1String("gps");
}

std::optional<QString> gaugeKey(const QString& id)
{
    if (!id.startsWith(gaugePrefix) || id.size() > maxColumnIdLength)
        return std::nullopt;
    std::optional<QString> key = decodeUriComponent(QStringView(id).sliced(gaugePrefix.size()));
    if (!key || key->trimmed().isEmpty() || hasGaugeKeyControl(*key))
        return std::nullopt;
    if (mapFleetGaugeColumnId(*key) != id)
        return std::nullopt;
    return key;
}

} // namespace map_fleet_columns

bool isMapFleetColumnId(const QString& id)
{
    return map_fleet_columns::isFixedId(id) || map_fleet_columns::gaugeKey(id).has_value();
}

QString mapFleetGaugeColumnId(const QString& key)
{
    // encodeURIComponent leaves these marks unescaped as well as letters, digits and "-_.~".
    static const QByteArray unreserved("!*'()");
    return gaugePrefix + QString::fromLatin1(QUrl::toPercentEncoding(canonicalGaugeKey(key), unreserved));
}

QString mapFleetColumnLabel(const QString& id)
{
    const auto fixed = fixedLabels().constFind(id);
    if (fixed != fixedLabels().cend())
        return *fixed;
    const std::optional<QString> key = map_fleet_columns::gaugeKey(id);
    if (!key)
        return QStringLiteral("Reading");
    static const QRegularExpression meter =
        validation::wholeStringPattern(QStringLiteral("__meter_(hours|odo)__(\\d)"));
    const QRegularExpressionMatch match = meter.match(*key);
    if (match.hasMatch()) {
        const int digit = match.captured(2).toInt();
        const QString input = digit == 1 ? QStringLiteral("Ignition") : QStringLiteral("Input %1").arg(digit - 1);
        const QString kind =
            match.captured(1) == QLatin1String("hours") ? QStringLiteral("hours") : QStringLiteral("odometer");
        return QStringLiteral("Meter · %1 %2").arg(input, kind);
    }
    static const QLatin1String sensor("__sensor1__");
    if (key->startsWith(sensor))
        return QStringLiteral("Tracker · Sensor 1 ") + key->sliced(sensor.size());
    static const QLatin1String analogue("__analogue_raw__");
    if (key->startsWith(analogue))
        return QStringLiteral("Tracker · Analogue ") + key->sliced(analogue.size());
    return QStringLiteral("CAN · ") + *key;
}

} // namespace vantorel
