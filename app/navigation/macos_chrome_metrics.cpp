/*
 * Turns a host's map of window chrome values into metrics and derives the set for a tab's content.
 * The numbers go through one helper that falls back for an absent value and throws for a wrong
 * type, so fromMap returns a complete set or none.
 */
#include "navigation/macos_chrome_metrics.h"

#include <stdexcept>

namespace vantorel {

namespace {

double number(const QVariantMap& map, const QString& key, double fallback)
{
    const QVariant value = map.value(key);
    if (!value.isValid() || value.isNull())
        return fallback;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        throw std::invalid_argument("Window chrome metric \"" + key.toStdString() + "\" is not a number.");
    }
}

} // namespace

MacosChromeMetrics MacosChromeMetrics::fromMap(const QVariantMap& map)
{
    MacosChromeMetrics m;
    m.enabled = true;
    m.height = number(map, QStringLiteral("height"), defaultHeight);
    m.leadingInset = number(map, QStringLiteral("leadingInset"), defaultLeadingInset);
    m.trailingInset = number(map, QStringLiteral("trailingInset"), defaultTrailingInset);
    const QVariant fullScreen = map.value(QStringLiteral("fullScreen"));
    m.fullScreen = fullScreen.typeId() == QMetaType::Bool && fullScreen.toBool();
    return m;
}

MacosChromeMetrics MacosChromeMetrics::insideWindowContent() const
{
    // Starting from a fresh object turns the chrome off and puts the height back to 52, whatever
    // this one holds.
    MacosChromeMetrics m;
    m.leadingInset = 0;
    m.trailingInset = 0;
    m.fullScreen = fullScreen;
    return m;
}

} // namespace vantorel
