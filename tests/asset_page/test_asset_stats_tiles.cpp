/*
 * Feeds small pieces of HTML to the statistics markup reader and compares the values that come
 * out, with no network and no window. parseAssetStatTiles lists the tiles of a whole page, while
 * parseAssetStatTile turns one tile's markup into a list of typed blocks plus an optional set of
 * reload options. Two helpers pick one block out of that list, or the items of one foot, so a case
 * can go straight to the part it checks. Table-driven cases pair a method ending in _data with the
 * test of the same name, which Qt Test runs once for each row. The last case calls
 * assetStatsOptions directly with key and value pairs, and no state is shared between cases.
 */
#include "asset_control/asset_stats_tiles.h"

#include "support/test_classes.h"

#include <QTest>

namespace vantorel {

namespace {

using StatOptions = QMap<QString, QString>;

// The result refers into the tile's own block list, so the tile must outlive it; the tests keep
// the parsed tile in a named local for that reason. A missing block or one of another kind throws,
// because a QCOMPARE in here would expand to a plain return, which a function that returns a
// reference cannot have.
template <typename T>
const T& statsTileBlock(const AssetStatTile& tile, qsizetype index)
{
    // The size is tested first so that at() never runs with an index past the end, where it would
    // assert instead of throwing.
    if (index >= tile.blocks.size() || !std::holds_alternative<T>(tile.blocks.at(index)))
        throw std::runtime_error("unexpected block");
    return std::get<T>(tile.blocks.at(index));
}

/// The items of a fragment that is one foot.
QList<StatFootItem> statsTileFoot(const QString& children)
{
    // The children are wrapped in a foot because foot items are read as direct children of that
    // element. One arg() call does not scan the text it inserts, so a percent escape such as %2F
    // in the children survives as written.
    const AssetStatTile tile =
        parseAssetStatTile(QStringLiteral("<div class=\"ac2-tile-foot\">%1</div>").arg(children));
    // A foot with no readable item gives no block at all, so an empty list here means that nothing
    // was kept. Without this check such cases would end in the exception above.
    if (tile.blocks.isEmpty())
        return {};
    // The items are copied out, since the tile that holds them ends with this function.
    return statsTileBlock<StatFoot>(tile, 0).items;
}

// One tile of every kind of block, as the platform's markup nests them.
const char* const statsTileEveryBlock = R"(
<section class="ac2-tile-body">
  <div class="ac2-tile-kpis">
    <div class="ac2-tile-kpi ac2-tile-kpi--warn" title="Over the last 7 days">
      <span class="ac2-tile-kpi__num">12</span><span class="ac2-tile-kpi__lbl">Harsh&nbsp; brakes</span></div>
    <div class="ac2-tile-kpi"><span class="ac2-tile-kpi__num ac2-tile-kpi__num--text">Good</span></div>
  </div>
  <div class="ac2-tile-hero ac2-tile-hero--ok"><b class="ac2-tile-hero__num">98%</b><i class="ac2-tile-hero__lbl">uptime</i></div>
  <div class="ac2-dbx-row"><span class="ac2-dbx-row__lbl">Idle</span><span class="ac2-dbx-row__count">4</span>
    <div><span class="ac2-tile-bar__seg ac2-tile-bar__seg--danger" style="width: 40%; background: #abc"></span></div></div>
  <div class="ac2-tile-bar"><span class="ac2-tile-bar__seg ac2-tile-bar__seg--ok" style="width:25%"></span>
    <span class="ac2-tile-bar__seg" style="WIDTH:75%"></span></div>
  <table><thead><tr><th>Day</th><th class="ac2-spd-col--max">Max</th><th>Events</th></tr></thead>
    <tbody><tr class="ac2-tile-table__row--s1"><th>x</th><td>Mon</td><td class="ac2-spd-col--max">120</td><td>3</td></tr>
    <tr class="ac2-tile-table__row--s3"><td>Tue</td></tr><tr class="ac2-tile-table__row--s2"><td>Wed</td></tr></tbody></table>
  <div class="ac2-tile-empty">No trips<br>this week</div>
  <div class="ac2-tile-loading">Working…</div>
  <div class="ac2-spd-limit"><input value=" 80 "><span class="ac2-spd-limit__note" title="Rule">From rule Highway</span></div>
  <div class="ac2-tile-foot"><span class="ac2-dbx-showall">all</span><select><option value="7d">7 days</option>
    <option value="30d" selected>30 days</option></select><span class="ac2-chip ac2-chip--info">Live</span></div>
  <script>ignored()</script>
</section>)";

} // namespace

/// The statistics markup read into tiles and blocks, as the platform's web page writes it.
class AssetStatsTilesTest : public QObject
{
    Q_OBJECT

private slots:
    // Covers which elements count as tiles, which of two equal keys wins and where a title comes
    // from.
    void aPageListsEachValidTileOnceWithItsTitle()
    {
        // Two of the ten candidates survive. The speeding tile counts although it is nested in
        // another tile, and the second fleet_status is dropped with its title. Keys with a
        // capital, a digit or a hyphen and the empty key are refused, as are an element without
        // the tile class and one without a key.
        const QList<AssetStatTileRef> tiles = parseAssetStatTiles(QStringLiteral(
            R"(<div class="ac2-stat-tile" data-tile="fleet_status"><h3 class="ac2-stat-tile__head"> Fleet &nbsp;status </h3><p>12</p>
                 <div class="ac2-stat-tile" data-tile="speeding"><span>Speeding</span><br><b>events</b></div></div>
               <div class="ac2-stat-tile" data-tile="fleet_status"><h3 class="ac2-stat-tile__head">Again</h3></div>
               <div class="ac2-stat-tile" data-tile="Fuel">x</div><div class="ac2-stat-tile" data-tile="fuel2">x</div>
               <div class="ac2-stat-tile" data-tile="low-fuel">x</div><div class="ac2-stat-tile" data-tile="">x</div>
               <div data-tile="utilisation">not a tile</div><div class="ac2-stat-tile">no key</div>)"));
        // A head element gives the title when there is one, so the paragraph with 12 stays out of
        // the first title. The speeding tile has no head, so its whole text is used and its line
        // break becomes a line feed.
        const QList<AssetStatTileRef> expected{{QStringLiteral("fleet_status"), QStringLiteral("Fleet status")},
                                               {QStringLiteral("speeding"), QStringLiteral("Speeding\nevents")}};
        QCOMPARE(tiles, expected);
        QVERIFY(parseAssetStatTiles(QStringLiteral("<p>nothing here</p>")).isEmpty());
        // A null string is valid input and gives an empty list, just like markup without tiles.
        QVERIFY(parseAssetStatTiles(QString()).isEmpty());
    }

    void textKeepsLineBreaksAndCollapsesSpaces()
    {
        // No-break spaces and tabs count as spaces, and a run of them becomes one space or
        // vanishes at the edge of a line. Line feeds in the source break the line just as a br
        // does: the two before "third" collapse into one break, while the two br elements at the
        // end leave nothing. The style element's content is not text.
        const AssetStatTile tile = parseAssetStatTile(
            QStringLiteral("<div class=\"ac2-tile-empty\">  \u00a0 Two \u00a0\t words<br>  next \u00a0 line \n\n"
                           " third<style>p{}</style><br><br></div>"));
        QCOMPARE(statsTileBlock<StatEmpty>(tile, 0).text, QStringLiteral("Two words\nnext line\nthird"));
    }

    // Reads the shared markup once and walks its blocks by index, so a block added to that markup
    // or moved in it shifts the indexes used below.
    void everyBlockIsReadInDocumentOrder()
    {
        const AssetStatTile tile = parseAssetStatTile(QString::fromUtf8(statsTileEveryBlock));
        // Nine recognised elements sit in the section: figures, hero, bar row, bar, table, empty
        // note, loading note, speed limit and foot. The section itself and the script add nothing.
        QCOMPARE(tile.blocks.size(), 9);
        QVERIFY(!tile.reload);

        const StatKpis& kpis = statsTileBlock<StatKpis>(tile, 0);
        QCOMPARE(kpis.items.size(), 2);
        QCOMPARE(kpis.items[0].value, QStringLiteral("12"));
        // The source has a no-break space entity followed by a plain space, and the two collapse
        // into one.
        QCOMPARE(kpis.items[0].label, QStringLiteral("Harsh brakes"));
        QCOMPARE(kpis.items[0].tone, StatTone::warn);
        QCOMPARE(kpis.items[0].title, QStringLiteral("Over the last 7 days"));
        QVERIFY(!kpis.items[0].textValue);
        QCOMPARE(kpis.items[1].value, QStringLiteral("Good"));
        // The second figure has no label element, which reads as an empty string, whereas its
        // absent title below stays an unset optional.
        QCOMPARE(kpis.items[1].label, QString());
        // The flag comes from the --text class on the number element, not from looking at the
        // value.
        QVERIFY(kpis.items[1].textValue);
        QVERIFY(!kpis.items[1].title);

        const StatHero& hero = statsTileBlock<StatHero>(tile, 1);
        QCOMPARE(hero.value, QStringLiteral("98%"));
        QCOMPARE(hero.label, QStringLiteral("uptime"));
        QCOMPARE(hero.tone, StatTone::ok);

        const StatBarRow& row = statsTileBlock<StatBarRow>(tile, 2);
        QCOMPARE(row.label, QStringLiteral("Idle"));
        QCOMPARE(row.count, QStringLiteral("4"));
        // The coloured segment lies inside a plain div within the row and is still found. Its
        // width of 40% is divided by 100.
        QCOMPARE(row.fraction, 0.4);
        QCOMPARE(row.tone, StatTone::danger);
        // Each digit of a three-digit colour is doubled, so #abc becomes aa, bb, cc.
        QCOMPARE(row.colour, QColor(0xaa, 0xbb, 0xcc));

        const StatBar& bar = statsTileBlock<StatBar>(tile, 3);
        QCOMPARE(bar.segments.size(), 2);
        QCOMPARE(bar.segments[0].tone, StatTone::ok);
        QCOMPARE(bar.segments[0].fraction, 0.25);
        QCOMPARE(bar.segments[1].tone, StatTone::neutral);
        // The style of this segment spells its property WIDTH, so property names are matched
        // without regard to case.
        QCOMPARE(bar.segments[1].fraction, 0.75);

        const StatTable& table = statsTileBlock<StatTable>(tile, 4);
        // The column marked as the maximum is left out of the headers and out of the cells alike.
        // Dropping it from one side alone would put 3 under the wrong heading.
        QCOMPARE(table.headers, (QStringList{QStringLiteral("Day"), QStringLiteral("Events")}));
        QCOMPARE(table.rows.size(), 3);
        // The row starts with a th holding x, which is not taken as a cell; 120 goes with the
        // dropped column, which leaves Mon and 3.
        QCOMPARE(table.rows[0].cells, (QStringList{QStringLiteral("Mon"), QStringLiteral("3")}));
        QCOMPARE(table.rows[0].tone, StatTone::danger);
        // A short row keeps its one cell and is not padded to the two headers, so code that reads
        // cells by header index must check the length.
        QCOMPARE(table.rows[1].cells, QStringList{QStringLiteral("Tue")});
        QCOMPARE(table.rows[1].tone, StatTone::ok);
        // The row classes map s1 to danger and s3 to ok, while s2 stays neutral.
        QCOMPARE(table.rows[2].tone, StatTone::neutral);

        QCOMPARE(statsTileBlock<StatEmpty>(tile, 5).text, QStringLiteral("No trips\nthis week"));
        QCOMPARE(statsTileBlock<StatLoading>(tile, 6).text, QStringLiteral("Working…"));

        const StatSpeedLimit& limit = statsTileBlock<StatSpeedLimit>(tile, 7);
        // The input's value is " 80 " in the markup and is trimmed.
        QCOMPARE(limit.value, QStringLiteral("80"));
        QCOMPARE(limit.note, QStringLiteral("From rule Highway"));
        QVERIFY(limit.fromRule);
        // Addresses are compared, not values: the accessor must point at the block inside the tile
        // rather than at a copy.
        QCOMPARE(tile.speedLimit(), &limit);

        const StatFoot& foot = statsTileBlock<StatFoot>(tile, 8);
        // The foot has three children, but the one with the showall class gives no item, so the
        // chip is at index 1.
        QCOMPARE(foot.items.size(), 2);
        const auto& window = std::get<StatWindowSelect>(foot.items[0]);
        QCOMPARE(window.options.size(), 2);
        // Each option is a pair of the submitted value and the text shown for it.
        QCOMPARE(window.options[1], std::pair(QStringLiteral("30d"), QStringLiteral("30 days")));
        QCOMPARE(window.selected, QStringLiteral("30d"));
        QCOMPARE(tile.window(), &window);
        QCOMPARE(std::get<StatChip>(foot.items[1]).tone, StatTone::info);
    }

    // Elements without content still mark their place in the tile, so each yields a block with
    // default values and the indexes of later blocks do not shift. A foot is the exception, as it
    // needs at least one item.
    void emptyRecognisedElementsStillGiveTheirBlocks()
    {
        const AssetStatTile tile = parseAssetStatTile(
            QStringLiteral("<table></table><div class=\"ac2-tile-kpis\"></div><div class=\"ac2-tile-bar\"></div>"
                           "<div class=\"ac2-spd-limit\"></div><div class=\"ac2-dbx-row\"></div>"));
        QCOMPARE(tile.blocks.size(), 5);
        QVERIFY(statsTileBlock<StatTable>(tile, 0).headers.isEmpty());
        QVERIFY(statsTileBlock<StatTable>(tile, 0).rows.isEmpty());
        QVERIFY(statsTileBlock<StatKpis>(tile, 1).items.isEmpty());
        QVERIFY(statsTileBlock<StatBar>(tile, 2).segments.isEmpty());
        const StatSpeedLimit& limit = statsTileBlock<StatSpeedLimit>(tile, 3);
        QCOMPARE(limit.value, QString());
        QVERIFY(!limit.note);
        QVERIFY(!limit.fromRule);
        const StatBarRow& row = statsTileBlock<StatBarRow>(tile, 4);
        // With no segment inside the row there is no style to read, which leaves a zero fraction,
        // a neutral tone and no colour.
        QCOMPARE(row.fraction, 0.0);
        QCOMPARE(row.tone, StatTone::neutral);
        QVERIFY(!row.colour);
        // The accessor gives null when the tile has no foot with a window choice, so callers must
        // test the pointer.
        QVERIFY(!tile.window());
        QVERIFY(parseAssetStatTile(QStringLiteral("<p>hello</p>")).blocks.isEmpty());
    }

    void aRecognisedElementEndsTheWalkBelowIt()
    {
        // The hero claims everything inside it, so the inner empty note makes no block of its own.
        // Plain divs are not blocks and are walked through, which is how the note three levels
        // down is found.
        const AssetStatTile tile = parseAssetStatTile(
            QStringLiteral("<div class=\"ac2-tile-hero\"><div class=\"ac2-tile-empty\">inner</div></div>"
                           "<div><div><div class=\"ac2-tile-empty\">deep</div></div></div>"));
        QCOMPARE(tile.blocks.size(), 2);
        QVERIFY(std::holds_alternative<StatHero>(tile.blocks[0]));
        QCOMPARE(statsTileBlock<StatEmpty>(tile, 1).text, QStringLiteral("deep"));
    }

    // Each row gives the fragment, whether a reload is found, its options, and how many blocks
    // remain.
    void aReReadToTheTilePathKeepsOnlyAllowedOptions_data()
    {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<StatOptions>("reload");
        QTest::addColumn<int>("blocks");
        // The element that asks for a reload gives no block, even though it carries the class of a
        // figures block. Of its options, tile and evil are unknown keys and limit=0 is below the
        // lowest limit, so just window and refresh remain.
        QTest::newRow("kpis that poll")
            << "<div class=\"ac2-tile-kpis\" hx-get=\"/asset-control-2/assets/stats/tile/?tile=fuel&window=7d&"
               "refresh=1&evil=x&limit=0\"><div class=\"ac2-tile-kpi\">1</div></div>"
            << true << StatOptions{{"window", "7d"}, {"refresh", "1"}} << 0;
        QTest::newRow("no query") << "<div hx-get=\"/asset-control-2/assets/stats/tile/\"></div>" << true
                                  << StatOptions{} << 0;
        // The later request replaces the earlier one as a whole, and it counts although it is
        // nested in a paragraph.
        QTest::newRow("the later one wins")
            << "<i hx-get=\"/asset-control-2/assets/stats/tile/?window=7d\"></i>"
               "<p><i hx-get=\"/asset-control-2/assets/stats/tile/?window=30d\"></i></p>"
            << true << StatOptions{{"window", "30d"}} << 0;
        // A request to another path is not a reload, yet its element is still passed over with all
        // it contains, so the empty note inside gives no block.
        QTest::newRow("another path")
            << "<div hx-get=\"/asset-control-2/assets/stats/?window=7d\"><div class=\"ac2-tile-empty\">x</div></div>"
            << false << StatOptions{} << 0;
        // The path must match in full, not just at its start. The note is a sibling here rather
        // than a child, so it is read and the count is 1.
        QTest::newRow("a page below the tile path")
            << "<div hx-get=\"/asset-control-2/assets/stats/tile/x/\"></div><div class=\"ac2-tile-empty\">x</div>"
            << false << StatOptions{} << 1;
    }

    void aReReadToTheTilePathKeepsOnlyAllowedOptions()
    {
        QFETCH(QString, fragment);
        QFETCH(bool, reloads);
        QFETCH(StatOptions, reload);
        QFETCH(int, blocks);
        const AssetStatTile tile = parseAssetStatTile(fragment);
        QCOMPARE(tile.blocks.size(), blocks);
        // Whether a reload was found is kept apart from what it holds: the row without a query has
        // a reload with an empty option map. The options are compared only when one exists, since
        // an unset optional must not be dereferenced.
        QCOMPARE(bool(tile.reload), reloads);
        if (reloads)
            QCOMPARE(*tile.reload, reload);
    }

    // Classes are tried in the order written. Secondary decides nothing, so a later danger counts,
    // whereas success before danger ends the search with ok.
    void toneFollowsTheFirstClassThatDecides_data()
    {
        QTest::addColumn<QString>("classes");
        QTest::addColumn<StatTone>("tone");
        QTest::newRow("secondary then danger") << "ac2-chip ac2-chip--secondary ac2-chip--danger" << StatTone::danger;
        QTest::newRow("secondary only") << "ac2-chip ac2-chip--secondary" << StatTone::neutral;
        QTest::newRow("success") << "ac2-chip ac2-chip--success ac2-chip--danger" << StatTone::ok;
        // The tone class may come before the base class in the attribute.
        QTest::newRow("warning") << "ac2-chip--warning ac2-chip" << StatTone::warn;
        QTest::newRow("primary") << "ac2-chip ac2-chip--primary" << StatTone::info;
        // A tone class counts only when it is the element's own base name, two hyphens and a known
        // lower-case word; this row and the two below each break one part of that.
        QTest::newRow("another base") << "ac2-chip ac2-tile-kpi--danger" << StatTone::neutral;
        QTest::newRow("one hyphen") << "ac2-chip ac2-chip-danger" << StatTone::neutral;
        QTest::newRow("capital") << "ac2-chip ac2-chip--Danger" << StatTone::neutral;
    }

    void toneFollowsTheFirstClassThatDecides()
    {
        QFETCH(QString, classes);
        QFETCH(StatTone, tone);
        const QList<StatFootItem> items = statsTileFoot(QStringLiteral("<span class=\"%1\">x</span>").arg(classes));
        QCOMPARE(items.size(), 1);
        QCOMPARE(std::get<StatChip>(items.first()).tone, tone);
    }

    // Widths end up between 0 and 1: 140% is cut to 1, -5% is raised to 0, and text or an infinite
    // number gives 0.
    void segmentStylesGiveFractionAndColour_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("colour");
        QTest::newRow("above a hundred") << "width:140%" << 1.0 << QString();
        QTest::newRow("negative") << "width:-5%" << 0.0 << QString();
        QTest::newRow("not a number") << "width:wide;background:#1E8449" << 0.0 << "#1e8449";
        QTest::newRow("infinite") << "width:inf" << 0.0 << QString();
        // The percent sign may be missing and spaces are ignored, so 12.5 still means 12.5 / 100 =
        // 0.125.
        QTest::newRow("no percent sign") << "width: 12.5 " << 0.125 << QString();
        QTest::newRow("later declaration wins") << "width:10%;width:30%" << 0.3 << QString();
        QTest::newRow("three digits") << "background: #f0a" << 0.0 << "#ff00aa";
        // A colour is taken only as a hash with three or six hex digits. Names, four digits and
        // functions leave it unset, although QColor itself can read the name red.
        QTest::newRow("a colour name") << "background:red" << 0.0 << QString();
        QTest::newRow("four digits") << "background:#f0a0" << 0.0 << QString();
        QTest::newRow("a function") << "background:rgb(1,2,3)" << 0.0 << QString();
        // One declaration has no name and the other has no colon; both are skipped without an
        // error.
        QTest::newRow("no name before the colon") << ":30%;width" << 0.0 << QString();
    }

    void segmentStylesGiveFractionAndColour()
    {
        QFETCH(QString, style);
        QFETCH(double, fraction);
        QFETCH(QString, colour);
        const AssetStatTile tile = parseAssetStatTile(
            QStringLiteral("<div class=\"ac2-dbx-row\"><i class=\"ac2-tile-bar__seg\" style=\"%1\"></i></div>")
                .arg(style));
        const StatBarRow& row = statsTileBlock<StatBarRow>(tile, 0);
        // QCOMPARE allows doubles a tiny relative difference, which lets 0.3 match a computed 30 /
        // 100. Against 0.0 that allowance is nil, so those rows need an exact zero.
        QCOMPARE(row.fraction, fraction);
        // An unset colour is turned into an empty string so that one column can state both
        // outcomes. name() writes lower-case hex, hence #1e8449 for the #1E8449 in the style.
        QCOMPARE(row.colour ? row.colour->name() : QString(), colour);
        if (row.colour)
            QCOMPARE(row.colour->alpha(), 255);
    }

    void footKeepsOnlyTheItemsItCanRead()
    {
        // The showall link is never an item, and a note whose text is just a break and spaces
        // comes out empty and is dropped. With no item left, the foot itself disappears.
        QCOMPARE(parseAssetStatTile(QStringLiteral("<div class=\"ac2-tile-foot\"><a class=\"ac2-dbx-showall\">All</a>"
                                                   "<span class=\"ac2-tile-foot__note\"> <br> </span></div>"))
                     .blocks.size(),
                 0);
        // Only direct children count.
        QVERIFY(statsTileFoot(QStringLiteral("<div><span class=\"ac2-chip\">deep</span></div>")).isEmpty());
        // A note takes its address from the link inside it and joins the link's words into its
        // text, while a chip carries the address on its own element.
        const QList<StatFootItem> items = statsTileFoot(QStringLiteral(
            "<span class=\"ac2-tile-foot__note\">See <a href=\"/speeding/?asset=4\">rules</a></span>"
            "<span class=\"ac2-chip\" style=\"background:#000;color:#fff\" href=\"/pre-start/\">Schedule</span>"));
        QCOMPARE(items.size(), 2);
        const auto& note = std::get<StatNote>(items[0]);
        QCOMPARE(note.text, QStringLiteral("See rules"));
        QCOMPARE(note.href, QStringLiteral("/speeding/?asset=4"));
        const auto& chip = std::get<StatChip>(items[1]);
        QCOMPARE(chip.background, QColor(Qt::black));
        QCOMPARE(chip.colour, QColor(Qt::white));
        QCOMPARE(chip.href, QStringLiteral("/pre-start/"));
    }

    // An option is kept when its value is present, short enough and free of spaces and capitals.
    // The last column is the value that ends up chosen.
    void aWindowChoiceTakesOnlyAllowedValues_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("selected");
        // The first option marked as selected is refused because of its space. The choice then
        // falls back to the first kept option, 7d, and not to the later one that is also marked.
        QTest::newRow("selected with a space")
            << "<option value=\"7d\">7</option><option value=\"last week\" selected>w</option>"
               "<option value=\"30d\" selected>30</option>"
            << QStringList{"7d", "30d"} << "7d";
        QTest::newRow("selected with a capital")
            << "<option value=\"Day\" selected>D</option><option value=\"90d\">90</option>" << QStringList{"90d"}
            << "90d";
        QTest::newRow("none selected") << "<option value=\"a\">A</option><option value=\"b\">B</option>"
                                       << QStringList{"a", "b"} << "a";
        // An option without a value attribute is dropped; its text is not used in place of the
        // value.
        QTest::newRow("a missing value") << "<option>none</option><option value=\"b\" selected>B</option>"
                                         << QStringList{"b"} << "b";
        // The value has 21 letters, which is over the limit. No option remains, so there is no
        // choice to show at all.
        QTest::newRow("too long") << "<option value=\"abcdefghijklmnopqrstu\">x</option>" << QStringList{} << QString();
    }

    void aWindowChoiceTakesOnlyAllowedValues()
    {
        QFETCH(QString, options);
        QFETCH(QStringList, values);
        QFETCH(QString, selected);
        const QList<StatFootItem> items = statsTileFoot(QStringLiteral("<select>%1</select>").arg(options));
        // An empty list of values stands for no item whatsoever, so the row ends here before
        // first() is called on an empty list.
        if (values.isEmpty()) {
            QVERIFY(items.isEmpty());
            return;
        }
        QCOMPARE(items.size(), 1);
        const auto& window = std::get<StatWindowSelect>(items.first());
        QStringList read;
        for (const auto& option : window.options)
            read.append(option.first);
        QCOMPARE(read, values);
        QCOMPARE(window.selected, selected);
    }

    // An email button is read only when its path is one of the two report pages. The fields come
    // from the JSON in its hx-vals attribute.
    void anEmailFormPostsOnlyToTheReportPages_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("path");
        QTest::addColumn<StatOptions>("fields");
        const QString driver = QStringLiteral("/asset-control-2/assets/stats/driver-behaviour-email/");
        const QString speeding = QStringLiteral("/asset-control-2/assets/stats/speeding-email/");
        // Only string members become fields: the number 3 and the null are left out, and window
        // remains.
        QTest::newRow("object") << "hx-post=\"" + driver + "\" hx-vals='{\"window\":\"7d\",\"n\":3,\"x\":null}'" << true
                                << driver << StatOptions{{"window", "7d"}};
        // The query is cut off, so actionPath is the bare page path. The next row shows the same
        // for scheme and host.
        QTest::newRow("no values") << "hx-post=\"" + speeding + "?a=1\"" << true << speeding << StatOptions{};
        QTest::newRow("another host") << "hx-post=\"https://example.com" + speeding + "\"" << true << speeding
                                      << StatOptions{};
        // Valid JSON that is not an object gives no fields but keeps the button, while text that
        // is not JSON, in the row after this one, discards the button entirely.
        QTest::newRow("an array") << "hx-post=\"" + driver + "\" hx-vals='[\"a\"]'" << true << driver << StatOptions{};
        QTest::newRow("not json") << "hx-post=\"" + driver + "\" hx-vals='{window:7d}'" << false << QString()
                                  << StatOptions{};
        QTest::newRow("another page") << "hx-post=\"/asset-control-2/assets/stats/email/\"" << false << QString()
                                      << StatOptions{};
    }

    void anEmailFormPostsOnlyToTheReportPages()
    {
        QFETCH(QString, form);
        QFETCH(bool, read);
        QFETCH(QString, path);
        QFETCH(StatOptions, fields);
        const QList<StatFootItem> items = statsTileFoot(QStringLiteral("<button %1>Email</button>").arg(form));
        QCOMPARE(items.size(), read ? 1 : 0);
        if (!read)
            return;
        const auto& email = std::get<AssetStatEmail>(items.first());
        QCOMPARE(email.actionPath, path);
        QCOMPARE(email.fields, fields);
    }

    // A link is kept when it starts with a single slash and holds no control character.
    void aLinkMustStayOnTheSite_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<bool>("linked");
        QTest::newRow("a path") << "/asset-control-2/?asset_id=4" << true;
        QTest::newRow("the root") << "/" << true;
        // Browsers treat a backslash in a web address like a slash, so this would lead to another
        // host just as two slashes do. The escaped spellings below are refused along with the
        // plain ones.
        QTest::newRow("a backslash host") << "/\\evil.example" << false;
        QTest::newRow("an escaped backslash") << "/%5Cevil.example" << false;
        QTest::newRow("protocol relative") << "//evil.example/x" << false;
        QTest::newRow("an escaped second slash") << "/%2Fevil.example" << false;
        QTest::newRow("a tab") << "/a\tb" << false;
        QTest::newRow("a line feed") << "/a\nb" << false;
        QTest::newRow("an escaped line feed") << "/a%0Ab" << false;
        QTest::newRow("absolute") << "https://evil.example/" << false;
        QTest::newRow("a mail link") << "mailto:a@b.co" << false;
        QTest::newRow("relative") << "speeding/" << false;
        QTest::newRow("a leading space") << " /x" << false;
        QTest::newRow("empty") << "" << false;
    }

    void aLinkMustStayOnTheSite()
    {
        QFETCH(QString, href);
        QFETCH(bool, linked);
        QString attribute = href.toHtmlEscaped();
        // Tabs and line feeds are written as character references so that they are part of the
        // attribute's value rather than white space in the source.
        attribute.replace(u'\t', QStringLiteral("&#9;")).replace(u'\n', QStringLiteral("&#10;"));
        // One arg() call fills both places, so a chip and a note are tested with the same address.
        const QList<StatFootItem> items =
            statsTileFoot(QStringLiteral("<span class=\"ac2-chip\" href=\"%1\">Open</span>"
                                         "<span class=\"ac2-tile-foot__note\"><a href=\"%1\">Open</a></span>")
                              .arg(attribute));
        // Both items stay even when the address is refused; what is lost is the link, not the
        // text.
        QCOMPARE(items.size(), 2);
        // A kept address must come back exactly as given, with its query and without any
        // rewriting.
        const std::optional<QString> expected = linked ? std::optional(href) : std::nullopt;
        QCOMPARE(std::get<StatChip>(items[0]).href, expected);
        QCOMPARE(std::get<StatNote>(items[1]).href, expected);
    }

    // Each key has its own form: a short lower-case word for window, dashed dates for from and to,
    // 1 to 999 for limit, and one fixed word each for limit_source and refresh.
    void optionsPassOnlyInTheirForms_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("passes");
        QTest::newRow("window") << "window"
                                << "last_30d" << true;
        QTest::newRow("window with a capital") << "window"
                                               << "Week" << false;
        QTest::newRow("window too long") << "window"
                                         << "abcdefghijklmnopqrstu" << false;
        // A regular expression that ends in $ also matches before a final line feed, so this row
        // holds the check to the entire string.
        QTest::newRow("window with a line feed") << "window"
                                                 << "7d\n"
                                                 << false;
        QTest::newRow("from") << "from"
                              << "2026-01-31" << true;
        QTest::newRow("to without a dash") << "to"
                                           << "20260131" << false;
        // These are Arabic-Indic digits, which QChar::isDigit accepts; only the ASCII digits may
        // pass.
        QTest::newRow("from in other digits") << "from"
                                              << "\u0662\u0660\u0662\u0666-01-31" << false;
        QTest::newRow("limit 1") << "limit"
                                 << "1" << true;
        QTest::newRow("limit 999") << "limit"
                                   << "999" << true;
        QTest::newRow("limit zero") << "limit"
                                    << "0" << false;
        QTest::newRow("limit four digits") << "limit"
                                           << "1000" << false;
        // 080 is within the range as a number but is refused for how it is written.
        QTest::newRow("limit leading zero") << "limit"
                                            << "080" << false;
        QTest::newRow("rule") << "limit_source"
                              << "rule" << true;
        QTest::newRow("another source") << "limit_source"
                                        << "user" << false;
        QTest::newRow("refresh") << "refresh"
                                 << "1" << true;
        QTest::newRow("refresh true") << "refresh"
                                      << "true" << false;
        QTest::newRow("unknown key") << "tile"
                                     << "fuel" << false;
    }

    void optionsPassOnlyInTheirForms()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, passes);
        StatOptions options{{key, value}};
        // A second, valid option travels along to show that refusing one does not discard the
        // rest. When window is the key under test this is skipped, because the map holds one value
        // for each key and the insert would overwrite the value being tested.
        if (key != u"window")
            options.insert(QStringLiteral("window"), QStringLiteral("7d"));
        const StatOptions kept = assetStatsOptions(options);
        QCOMPARE(kept.contains(key), passes);
        if (passes)
            QCOMPARE(kept.value(key), value);
        if (key != u"window")
            QCOMPARE(kept.value(QStringLiteral("window")), QStringLiteral("7d"));
    }
};

} // namespace vantorel

// The moc output is included after this because a class with Q_OBJECT that is defined in a source
// file needs its generated code in the same unit.
VN_REGISTER_TEST_CLASS(vantorel::AssetStatsTilesTest);
#include "test_asset_stats_tiles.moc"
