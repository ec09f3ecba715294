/*
 * Turns icon names into text drawn with the bundled icon font. The name table and the font family
 * are each loaded on first use and then shared by every instance. glyph() asks codepoint(), which
 * searches the table parsed from the Sass map; the font plays no part in that search, so a known
 * name gives text even when the font failed to load.
 */
#include "prestart/ui/vn_icons.h"

#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>

namespace vantorel {

namespace {

// The package's Sass map of every icon: `"name": hex,` on a line of its own.
QHash<QString, char32_t> readCodepoints()
{
    QHash<QString, char32_t> codepoints;
    QFile file(QStringLiteral(":/vantorel/icons/codepoints.scss"));
    if (!file.open(QIODevice::ReadOnly))
        return codepoints;
    // The pattern has to match a whole line, so the map's other lines are skipped: `"abc": e001,`
    // stores "abc" as 0xE001.
    static const QRegularExpression entry(
        QRegularExpression::anchoredPattern(QStringLiteral("\\s*\"([a-z0-9_]+)\":\\s*([0-9a-f]{4,6}),?\\s*")));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const auto match = entry.match(QString::fromLatin1(line));
        if (match.hasMatch())
            codepoints.insert(match.captured(1), char32_t(match.captured(2).toUInt(nullptr, 16)));
    }
    return codepoints;
}

const QHash<QString, char32_t>& codepoints()
{
    // Filled once; a resource that cannot be opened leaves the table empty for the rest of the
    // process.
    static const QHash<QString, char32_t> table = readCodepoints();
    return table;
}

} // namespace

VNIcons::VNIcons(QObject* parent)
    : QObject(parent)
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(fontResource());
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            qWarning("VNIcons: the icon font could not be loaded");
        return families.value(0);
    }();
    m_family = family;
}

QString VNIcons::glyph(const QString& name) const
{
    const std::optional<char32_t> point = codepoint(name);
    if (!point) {
        qWarning("VNIcons: the icon font has no icon named \"%s\"", qPrintable(name));
        return QString();
    }
    // A codepoint above 0xFFFF becomes two UTF-16 units, so the text may be longer than one QChar.
    return QString::fromUcs4(&*point, 1);
}

std::optional<char32_t> VNIcons::codepoint(const QString& name)
{
    const auto found = codepoints().constFind(name);
    if (found == codepoints().constEnd())
        return std::nullopt;
    return *found;
}

QString VNIcons::fontResource()
{
    return QStringLiteral(":/vantorel/icons/MaterialIcons-Regular.ttf");
}

} // namespace vantorel
