/*
 * Turns the HTML of the statistics tiles into plain values that a native view can show. One entry
 * point lists the tiles of a page by key and title; the other reads a single tile into a list of
 * blocks in document order. For a tile, a recursive walk looks at class and tag names, hands each
 * known element to its reader and goes down only into elements it does not know. The readers share
 * small helpers for text, tones, inline styles and colours. Links, email actions and reload
 * options are checked before they are kept, and what does not pass is left out without an error.
 * No state is kept between calls, so they may come in any order.
 */
#include "asset_control/asset_stats_tiles.h"

#include "core/html/html_document.h"
#include "core/json.h"
#include "core/validation.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace vantorel {

namespace {

const QString tilePath = QStringLiteral("/asset-control-2/assets/stats/tile/");

// The only two paths an email action may post to; readEmail() drops an action with any other.
const QStringList& emailPaths()
{
    static const QStringList paths{QStringLiteral("/asset-control-2/assets/stats/driver-behaviour-email/"),
                                   QStringLiteral("/asset-control-2/assets/stats/speeding-email/")};
    return paths;
}

// Text inside these elements is code, not something the page shows, so textOf() skips it.
const HtmlSelector& unreadText()
{
    static const HtmlSelector selector(u"script, style");
    return selector;
}

QString collapsedLine(QStringView line)
{
    QString out;
    out.reserve(line.size());
    // A space is held back until the next visible character, so none is left at either end: "  12
    // km " becomes "12 km".
    bool space = false;
    for (const QChar c : line) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space && !out.isEmpty())
            out.append(u' ');
        space = false;
        out.append(c);
    }
    return out;
}

// Line breaks survive (from "br" and from the text), every other run of white space is one space.
QString textOf(const HtmlElement& element)
{
    if (element.isNull())
        return {};
    const QString raw = element.textLinesExcept(unreadText());
    QStringList lines;
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a break is taken too. A carriage
    // return followed by a line feed makes an empty line in between, which is dropped.
    for (qsizetype i = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && raw.at(i) != u'\n' && raw.at(i) != u'\r')
            continue;
        const QString line = collapsedLine(QStringView(raw).mid(start, i - start));
        if (!line.isEmpty())
            lines.append(line);
        start = i + 1;
    }
    return lines.join(u'\n');
}

QString firstText(const HtmlElement& element, QStringView selector)
{
    return textOf(element.selectFirst(selector));
}

StatTone toneOf(const HtmlElement& element, QStringView base)
{
    // The first class with a known ending decides. With base "ac2-chip", the classes
    // "ac2-chip--wide ac2-chip--warning" give warn, because an unknown ending is passed over.
    const QString prefix = base.toString() + QStringLiteral("--");
    for (const QString& name : element.classes()) {
        if (!name.startsWith(prefix))
            continue;
        const QStringView rest = QStringView(name).mid(prefix.size());
        if (rest == u"ok" || rest == u"success")
            return StatTone::ok;
        if (rest == u"warn" || rest == u"warning")
            return StatTone::warn;
        if (rest == u"info" || rest == u"primary")
            return StatTone::info;
        if (rest == u"danger")
            return StatTone::danger;
    }
    return StatTone::neutral;
}

QHash<QString, QString> styleOf(const HtmlElement& element)
{
    QHash<QString, QString> declarations;
    const QString style = element.attributeOr(u"style");
    for (const QStringView part : QStringView(style).split(u';')) {
        const qsizetype colon = part.indexOf(u':');
        // A part without a colon, or with nothing before it, is no declaration. "Width: 40%;
        // color:#fff" gives "width" with "40%" and "color" with "#fff"; a name given twice keeps
        // its last value, as in CSS.
        if (colon < 1)
            continue;
        declarations.insert(part.left(colon).trimmed().toString().toLower(), part.mid(colon + 1).trimmed().toString());
    }
    return declarations;
}

// Turns a percentage into a share from 0 to 1: "62.5%" gives 0.625 and "140%" gives 1. A missing
// value or one with another unit, such as "12px", gives 0.
double fractionOf(const std::optional<QString>& value)
{
    if (!value)
        return 0;
    QString number = *value;
    number.remove(u'%');
    bool ok = false;
    const double read = number.trimmed().toDouble(&ok);
    // The text "nan" can be read as a number and would pass through the clamp unchanged, so it is
    // stopped here.
    if (!ok || !std::isfinite(read))
        return 0;
    return std::clamp(read, 0.0, 100.0) / 100.0;
}

std::optional<QString> styleValue(const HtmlElement& element, const QString& name)
{
    const QHash<QString, QString> style = styleOf(element);
    const auto found = style.constFind(name);
    if (found == style.constEnd())
        return std::nullopt;
    return *found;
}

// Accepts hex colours of three or six digits; names and functions such as "rgb()" give no colour.
std::optional<QColor> colourOf(const std::optional<QString>& value)
{
    static const QRegularExpression form =
        validation::wholeStringPattern(QStringLiteral("#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})"));
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QString digits = text.mid(1);
    // Each short digit is doubled, so "#0af" becomes 00aaff; the line below adds full opacity.
    if (digits.size() == 3)
        digits = QString(digits[0]).repeated(2) + QString(digits[1]).repeated(2) + QString(digits[2]).repeated(2);
    return QColor::fromRgb(QRgb(0xFF000000u | digits.toUInt(nullptr, 16)));
}

bool isUnsafeForPath(QStringView text)
{
    return text.contains(u'\\') || validation::hasControlCharacter(text);
}

std::optional<QString> linkOf(const HtmlElement& element)
{
    const std::optional<QString> attribute = element.attribute(u"href");
    return attribute ? assetStatLink(*attribute) : std::nullopt;
}

// Used for header and body cells alike. Leaving such a column out on one side only would shift the
// cells against their headers.
bool kept(const HtmlElement& cell)
{
    for (const QString& name : cell.classes())
        if (name.startsWith(u"ac2-spd-col--"))
            return false;
    return true;
}

StatKpis readKpis(const HtmlElement& element)
{
    StatKpis kpis;
    for (const HtmlElement& item : element.select(u".ac2-tile-kpi")) {
        StatKpi kpi;
        const HtmlElement number = item.selectFirst(u".ac2-tile-kpi__num");
        kpi.value = textOf(number);
        kpi.label = firstText(item, u".ac2-tile-kpi__lbl");
        kpi.tone = toneOf(item, u"ac2-tile-kpi");
        kpi.textValue = number.hasClass(u"ac2-tile-kpi__num--text");
        kpi.title = item.attribute(u"title");
        kpis.items.append(std::move(kpi));
    }
    return kpis;
}

StatHero readHero(const HtmlElement& element)
{
    return StatHero{firstText(element, u".ac2-tile-hero__num"), firstText(element, u".ac2-tile-hero__lbl"),
                    toneOf(element, u"ac2-tile-hero")};
}

StatBarRow readBarRow(const HtmlElement& element)
{
    StatBarRow row;
    row.label = firstText(element, u".ac2-dbx-row__lbl");
    row.count = firstText(element, u".ac2-dbx-row__count");
    const HtmlElement segment = element.selectFirst(u".ac2-tile-bar__seg");
    // A row without a bar keeps the default fraction, tone and colour and still shows its label
    // and count.
    if (!segment.isNull()) {
        row.fraction = fractionOf(styleValue(segment, QStringLiteral("width")));
        row.tone = toneOf(segment, u"ac2-tile-bar__seg");
        row.colour = colourOf(styleValue(segment, QStringLiteral("background")));
    }
    return row;
}

StatBar readBar(const HtmlElement& element)
{
    StatBar bar;
    for (const HtmlElement& segment : element.select(u".ac2-tile-bar__seg"))
        bar.segments.append(
            {toneOf(segment, u"ac2-tile-bar__seg"), fractionOf(styleValue(segment, QStringLiteral("width")))});
    return bar;
}

StatTable readTable(const HtmlElement& element)
{
    StatTable table;
    for (const HtmlElement& header : element.select(u"thead th"))
        if (kept(header))
            table.headers.append(textOf(header));
    for (const HtmlElement& line : element.select(u"tbody tr")) {
        StatTableRow row;
        // Only direct children are read, so cells of a table nested inside a cell are not mixed
        // into this row.
        for (const HtmlElement& cell : line.children())
            if (cell.tagName() == u"td" && kept(cell))
                row.cells.append(textOf(cell));
        // Just these two row classes set a tone; any other row keeps the default.
        if (line.hasClass(u"ac2-tile-table__row--s1"))
            row.tone = StatTone::danger;
        else if (line.hasClass(u"ac2-tile-table__row--s3"))
            row.tone = StatTone::ok;
        table.rows.append(std::move(row));
    }
    return table;
}

StatSpeedLimit readSpeedLimit(const HtmlElement& element)
{
    StatSpeedLimit limit;
    limit.value = element.selectFirst(u"input").attributeOr(u"value").trimmed();
    const HtmlElement note = element.selectFirst(u".ac2-spd-limit__note");
    if (!note.isNull()) {
        limit.note = textOf(note);
        // It is the presence of a title on the note, not its text, that marks the limit as coming
        // from a rule.
        limit.fromRule = note.hasAttribute(u"title");
    }
    return limit;
}

std::optional<StatWindowSelect> readWindow(const HtmlElement& select)
{
    static const QRegularExpression valueForm = validation::wholeStringPattern(QStringLiteral("[a-z_0-9]{1,20}"));
    StatWindowSelect window;
    std::optional<QString> chosen;
    for (const HtmlElement& option : select.select(u"option")) {
        const QString value = option.attributeOr(u"value");
        // Noted before the value is checked, so a marked option with a malformed value counts as
        // the choice but is missing from the list.
        if (!chosen && option.hasAttribute(u"selected"))
            chosen = value;
        if (valueForm.match(value).hasMatch())
            window.options.append({value, textOf(option)});
    }
    if (window.options.isEmpty())
        return std::nullopt;
    // The first option stands unless the marked one is in the list, so selected names an existing
    // option. With "7d" and "30d" where "30d" is marked, the result is "30d".
    window.selected = window.options.first().first;
    if (chosen)
        for (const auto& [value, label] : window.options)
            if (value == *chosen)
                window.selected = value;
    return window;
}

std::optional<AssetStatEmail> readEmail(const HtmlElement& element)
{
    const QUrl action(element.attributeOr(u"hx-post"));
    // The path must match a known one exactly. Only that path is stored, so a host or query in the
    // attribute has no effect on the result.
    if (!action.isValid() || !emailPaths().contains(action.path()))
        return std::nullopt;
    AssetStatEmail email{action.path(), {}};
    // A missing attribute means an email without fields, while malformed JSON drops the whole
    // action.
    const QString vals = element.attributeOr(u"hx-vals", QStringLiteral("{}"));
    Json parsed;
    try {
        parsed = decodeJson(vals.toUtf8());
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
    // JSON that is not an object leaves the fields empty, and entries for which jsonString() gives
    // nothing are skipped.
    if (parsed.is_object())
        for (auto it = parsed.begin(); it != parsed.end(); ++it)
            if (const std::optional<QString> value = jsonString(it.value()))
                email.fields.insert(jsonQString(it.key()), *value);
    return email;
}

std::optional<StatFootItem> readFootItem(const HtmlElement& child)
{
    // Status texts and "show all" controls are sorted out first, whatever else they carry. The
    // order below matters as well: an element that posts is an email action or nothing, even when
    // it is styled as a chip.
    const QStringList classes = child.classes();
    if (classes.contains(u"ac2-dbx-status") || classes.contains(u"ac2-dbx-showall")
        || classes.contains(u"ac2-spd-showall"))
        return std::nullopt;
    if (child.tagName() == u"select") {
        if (auto window = readWindow(child))
            return StatFootItem(std::move(*window));
        return std::nullopt;
    }
    if (child.hasAttribute(u"hx-post")) {
        if (auto email = readEmail(child))
            return StatFootItem(std::move(*email));
        return std::nullopt;
    }
    if (classes.contains(u"ac2-chip"))
        return StatFootItem(StatChip{textOf(child), toneOf(child, u"ac2-chip"),
                                     colourOf(styleValue(child, QStringLiteral("background"))),
                                     colourOf(styleValue(child, QStringLiteral("color"))), linkOf(child)});
    if (classes.contains(u"ac2-tile-foot__note")) {
        // The link is optional, the text is not: a note without text is dropped together with its
        // link.
        StatNote note{textOf(child), linkOf(child.selectFirst(u"a[href]"))};
        if (note.text.isEmpty())
            return std::nullopt;
        return StatFootItem(std::move(note));
    }
    return std::nullopt;
}

void walk(const HtmlElement& element, AssetStatTile& tile)
{
    // Tested before the classes: an element that loads something is no block, and its children are
    // not read. Its options are kept only when it points at the tile path; if several do, the last
    // one stands.
    if (const std::optional<QString> reload = element.attribute(u"hx-get")) {
        const QUrl url(*reload);
        if (url.isValid() && url.path() == tilePath) {
            QMap<QString, QString> options;
            // A name given twice in the query keeps its last value, since the map holds one value
            // for each name.
            for (const auto& [name, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
                options.insert(name, value);
            tile.reload = assetStatsOptions(options);
        }
        return;
    }
    // The first matching branch takes the element, and its children are left to that reader. That
    // keeps a bar inside a bar row, for example, from appearing a second time as a block of its
    // own.
    const QStringList classes = element.classes();
    const auto has = [&classes](QStringView name) { return classes.contains(name); };
    if (has(u"ac2-tile-kpis"))
        tile.blocks.append(readKpis(element));
    else if (has(u"ac2-tile-hero"))
        tile.blocks.append(readHero(element));
    else if (has(u"ac2-dbx-row"))
        tile.blocks.append(readBarRow(element));
    else if (has(u"ac2-tile-bar"))
        tile.blocks.append(readBar(element));
    else if (element.tagName() == u"table")
        tile.blocks.append(readTable(element));
    else if (has(u"ac2-tile-empty"))
        tile.blocks.append(StatEmpty{textOf(element)});
    else if (has(u"ac2-tile-loading"))
        tile.blocks.append(StatLoading{textOf(element)});
    else if (has(u"ac2-spd-limit"))
        tile.blocks.append(readSpeedLimit(element));
    else if (has(u"ac2-tile-foot")) {
        StatFoot foot;
        for (const HtmlElement& child : element.children())
            if (auto item = readFootItem(child))
                foot.items.append(std::move(*item));
        // A foot whose children were all turned away gives no block, so no empty foot is shown.
        if (!foot.items.isEmpty())
            tile.blocks.append(std::move(foot));
    } else {
        for (const HtmlElement& child : element.children())
            walk(child, tile);
    }
}

// The fragment's own elements: the parser files some leading ones under "head".
QList<HtmlElement> topLevel(const HtmlDocument& document)
{
    // Collects the children of both head and body, in that order; reading body alone would lose
    // leading elements.
    QList<HtmlElement> elements;
    for (const HtmlElement& part : document.documentElement().children())
        elements.append(part.children());
    return elements;
}

} // namespace

// Points into the tile's own blocks: valid while the tile lives and its blocks are not changed,
// and null when there is no limit.
const StatSpeedLimit* AssetStatTile::speedLimit() const
{
    for (const StatBlock& block : blocks)
        if (const auto* limit = std::get_if<StatSpeedLimit>(&block))
            return limit;
    return nullptr;
}

// Searches every foot and gives the first choice found, under the same lifetime rule as
// speedLimit().
const StatWindowSelect* AssetStatTile::window() const
{
    for (const StatBlock& block : blocks)
        if (const auto* foot = std::get_if<StatFoot>(&block))
            for (const StatFootItem& item : foot->items)
                if (const auto* choice = std::get_if<StatWindowSelect>(&item))
                    return choice;
    return nullptr;
}

QList<AssetStatTileRef> parseAssetStatTiles(const QString& html)
{
    static const QRegularExpression keyForm = validation::wholeStringPattern(QStringLiteral("[a-z_]{1,40}"));
    const HtmlDocument document(html);
    QList<AssetStatTileRef> tiles;
    QSet<QString> seen;
    for (const HtmlElement& element : document.select(u".ac2-stat-tile[data-tile]")) {
        const QString key = element.attributeOr(u"data-tile");
        // A malformed key is skipped, and of several tiles with one key the first is kept, so each
        // key occurs once in the result.
        if (!keyForm.match(key).hasMatch() || seen.contains(key))
            continue;
        seen.insert(key);
        const HtmlElement head = element.selectFirst(u".ac2-stat-tile__head");
        // Without a head element, the text of the whole tile serves as its title.
        tiles.append({key, textOf(head.isNull() ? element : head)});
    }
    return tiles;
}

// A fragment with nothing known in it gives a tile without blocks, not an error.
AssetStatTile parseAssetStatTile(const QString& html)
{
    const HtmlDocument document(html);
    AssetStatTile tile;
    for (const HtmlElement& element : topLevel(document))
        walk(element, tile);
    return tile;
}

QMap<QString, QString> assetStatsOptions(const QMap<QString, QString>& options)
{
    // The client filters every tile request with the same rules.
    return NativeAssetControlApi::statsOptions(options);
}

std::optional<QString> assetStatLink(const QString& attribute)
{
    // "/\host" reads as another host in a browser; an escaped backslash or "//" is refused too.
    if (!attribute.startsWith(u'/') || attribute.startsWith(u"//") || isUnsafeForPath(attribute))
        return std::nullopt;
    // The same tests run on the decoded text, because "/%2Fhost" starts harmlessly and decodes to
    // "//host". Text that cannot be decoded is refused.
    const std::optional<QString> decoded = validation::percentDecodedUtf8(attribute);
    if (!decoded || decoded->startsWith(u"//") || isUnsafeForPath(*decoded))
        return std::nullopt;
    const QUrl url(attribute, QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().isEmpty() || !url.authority().isEmpty())
        return std::nullopt;
    // The attribute is returned as written, still encoded, so an escaped character in a name keeps
    // its meaning.
    return attribute;
}

} // namespace vantorel
