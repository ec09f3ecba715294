/*
 * Checks HTML parsing, selector queries and the limits on page size and nesting through
 * HtmlDocument, HtmlElement and HtmlSelector. Qt Test calls the private slots, and a slot whose
 * name ends in _data fills the rows that its namesake then fetches one at a time. Tests build
 * their own document and share no mutable state, so they can run alone or in any order. Queries
 * are compared by the id attributes of the matches, mostly on one sample page, while the cost
 * tests generate big pages and measure processor time and peak memory around the parse.
 */
#include "core/html/html_document.h"

#include <QFile>
#include <QTest>

#include <ctime>

namespace vantorel {

namespace {

// The ids of the matched elements, in the order the query returned them.
QStringList idsOf(const QList<HtmlElement>& elements)
{
    QStringList ids;
    // A match without an id shows up as "?" instead of being dropped, so an unexpected element
    // still changes the compared list.
    for (const HtmlElement& element : elements)
        ids.append(element.attributeOr(u"id", QStringLiteral("?")));
    return ids;
}

// Expected lists below depend on the details here: upper-case tags, a row placed straight in the
// table, a span wrapped in a p, an empty value, a link without href. A new element that fits an
// existing selector changes those results.
const char* const samplePage = R"(<!doctype html>
<html data-superuser=" TRUE ">
<body>
  <div id="panel" class="panel wide">
    <section id="s1" class="ac2-stat-tile" data-tile="fleet_status">
      <div id="h1" class="ac2-stat-tile__head"><i id="i1" class="fa fa-truck"></i><span id="t1">Fleet   status</span></div>
    </section>
    <section id="s2" class="ac2-stat-tile">
      <div id="h2" class="ac2-stat-tile__head"><p id="p2"><span id="t2">Nested</span></p></div>
    </section>
  </div>
  <FORM id="f" method="POST" action="/telematics/set-client/">
    <SELECT id="client-selector-dropdown" name="client">
      <option id="o1" value="">None</option>
      <option id="o2" value="12" disabled>Twelve</option>
      <option id="o3" value='15' selected>Fifteen</option>
    </SELECT>
  </FORM>
  <table id="log" class="log-table"><thead><tr><th id="th1">When</th></tr></thead><tr id="r1"><td id="c1">x</td></tr></table>
  <script id="map-stats-buckets" type="application/json">[{"tile": "fleet_status"}]</script>
  <a id="a1" href="/asset_immobilisation/?asset_id=4&amp;action=immobilise">Go</a>
  <a id="a2">No link</a>
</body>
</html>)";

// The result's length is the piece's length times the count, which the size tests rely on; pieces
// must be Latin-1.
QString repeated(const char* piece, int times)
{
    return QString::fromLatin1(piece).repeated(times);
}

// Counts processor time of the calling thread, so a busy machine or time spent waiting does not
// fail a limit. Use the difference of two calls made on the same thread; work done on another
// thread would not be counted.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The peak resident size since the last reset, in bytes; writing "5" to clear_refs resets it.
qint64 peakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmHWM:" is six characters long, and the kernel gives the figure in kB: "VmHWM:   10240
        // kB" is cut to "10240 kB", then to 10240, and returned as 10485760 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// QFile buffers the byte and passes it on when it closes on return, so the reset comes before the
// caller's next reading.
bool resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace

class HtmlTest : public QObject
{
    Q_OBJECT

private slots:
    void selectors_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("class and attribute") << ".ac2-stat-tile[data-tile]" << QStringList{"s1"};
        QTest::newRow("attribute with a value") << "[data-tile=fleet_status]" << QStringList{"s1"};
        QTest::newRow("attribute with a quoted value") << "section[data-tile=\"fleet_status\"]" << QStringList{"s1"};
        QTest::newRow("attribute value differs") << "[data-tile='device_health']" << QStringList{};
        // t2 sits in a p inside the head, so the descendant form finds it and the child form in
        // the next row does not.
        QTest::newRow("descendant reaches any depth") << ".ac2-stat-tile__head span" << QStringList{"t1", "t2"};
        QTest::newRow("child only one level") << ".ac2-stat-tile__head > span" << QStringList{"t1"};
        QTest::newRow("tag and id") << "script#map-stats-buckets" << QStringList{"map-stats-buckets"};
        QTest::newRow("tag and id of another tag") << "div#map-stats-buckets" << QStringList{};
        QTest::newRow("tag and class") << "table.log-table" << QStringList{"log"};
        // The source has no tbody: the parser puts one around r1, as HTML requires. The header's
        // row stays in thead and must not match.
        QTest::newRow("implied tbody") << "tbody tr" << QStringList{"r1"};
        QTest::newRow("two classes both needed") << ".panel.wide" << QStringList{"panel"};
        QTest::newRow("two classes one missing") << ".panel.narrow" << QStringList{};
        QTest::newRow("upper-case source tags match") << "form > select" << QStringList{"client-selector-dropdown"};
        QTest::newRow("upper-case selector tag") << "SELECT" << QStringList{"client-selector-dropdown"};
        QTest::newRow("comma list in document order") << "th, #panel" << QStringList{"panel", "th1"};
        // s1 fits both alternatives but must be listed once.
        QTest::newRow("comma list without duplicates") << "#s1, section" << QStringList{"s1", "s2"};
        QTest::newRow("attribute presence") << "a[href]" << QStringList{"a1"};
        QTest::newRow("empty value still present") << "option[value]" << QStringList{"o1", "o2", "o3"};
        QTest::newRow("universal with attribute") << "*[disabled]" << QStringList{"o2"};
        QTest::newRow("descendant chain of three") << "#panel section span" << QStringList{"t1", "t2"};
        QTest::newRow("child then descendant") << "#panel > section span" << QStringList{"t1", "t2"};
        // The div around t1 is a child of s1, not of the panel, whose own children are sections.
        QTest::newRow("child chain breaks on the wrong parent") << "#panel > div span" << QStringList{};
    }

    void selectors()
    {
        QFETCH(QString, selector);
        QFETCH(QStringList, ids);
        const HtmlDocument document(QString::fromUtf8(samplePage));
        QCOMPARE(idsOf(document.select(selector)), ids);
        const HtmlElement first = document.selectFirst(selector);
        // selectFirst must agree with select: a null element where the list is empty, otherwise
        // the list's first entry.
        QCOMPARE(first.isNull(), ids.isEmpty());
        if (!ids.isEmpty())
            QCOMPARE(first.attributeOr(u"id"), ids.first());
    }

    void selectWithinAnElementStaysBelowIt()
    {
        const HtmlDocument document(QString::fromUtf8(samplePage));
        const HtmlElement second = document.elementById(u"s2");
        QCOMPARE(idsOf(second.select(u"span")), QStringList{"t2"});
        // The element itself is not among its own matches.
        QCOMPARE(idsOf(second.select(u"section")), QStringList{});
        // Ancestors outside the element still count for the combinators, as in the DOM.
        QCOMPARE(idsOf(second.select(u"#panel span")), QStringList{"t2"});
    }

    // Each row must be refused as a whole, even where part of it would be valid, such as the a and
    // b around the empty alternative.
    void malformedSelectorsAreRefused_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
        QTest::newRow("dangling child combinator") << "div >";
        QTest::newRow("open attribute") << "[data-tile";
        QTest::newRow("bare dot") << ".";
        QTest::newRow("empty alternative") << "a,,b";
        QTest::newRow("pseudo class") << "a:hover";
        QTest::newRow("unclosed quote") << "[a='x]";
    }

    void malformedSelectorsAreRefused()
    {
        QFETCH(QString, selector);
        // The braces matter: with parentheses this statement would declare a new variable called
        // selector instead of parsing the string.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, HtmlSelector{selector});
    }

    void texts_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("raw");
        QTest::newRow("runs of spaces and line breaks") << "<p id='x'>  Fleet \n\t status  </p>"
                                                        << "Fleet status"
                                                        << "  Fleet \n\t status  ";
        QTest::newRow("nested elements") << "<p id='x'><b>12</b> <i>moving</i></p>"
                                         << "12 moving"
                                         << "12 moving";
        QTest::newRow("comments left out") << "<p id='x'>a<!-- hidden -->b</p>"
                                           << "ab"
                                           << "ab";
        // No-break spaces collapse like ordinary blanks in text(), so two become one plain space,
        // while textContent() keeps both.
        QTest::newRow("entities decoded") << "<p id='x'>a &amp; b&nbsp;&nbsp;c</p>"
                                          << "a & b c" << QString::fromUtf8("a & b\u00a0\u00a0c");
        QTest::newRow("script text counts") << "<script id='x'> [1, 2] </script>"
                                            << "[1, 2]"
                                            << " [1, 2] ";
        QTest::newRow("empty element") << "<p id='x'></p>"
                                       << ""
                                       << "";
    }

    void texts()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QFETCH(QString, raw);
        const HtmlDocument document(html);
        const HtmlElement element = document.elementById(u"x");
        // A null element also answers with empty text, so without this check the "empty element"
        // row would pass even if the lookup failed.
        QVERIFY(!element.isNull());
        QCOMPARE(element.text(), text);
        QCOMPARE(element.textContent(), raw);
    }

    void attributesAndTree()
    {
        const HtmlDocument document(QString::fromUtf8(samplePage));
        const HtmlElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("html"));
        // Attribute values come back untouched; trimming and case folding are left to the caller.
        QCOMPARE(root.attribute(u"data-superuser"), std::optional<QString>(QStringLiteral(" TRUE ")));
        QVERIFY(root.parent().isNull());

        const HtmlElement select = document.elementById(u"client-selector-dropdown");
        QCOMPARE(select.tagName(), QStringLiteral("select"));
        QCOMPARE(select.parent().tagName(), QStringLiteral("form"));
        // The source writes "method" in lower case: attribute names match in any case, but the
        // value keeps its own.
        QCOMPARE(select.parent().attribute(u"METHOD"), std::optional<QString>(QStringLiteral("POST")));
        QCOMPARE(idsOf(select.children()), (QStringList{"o1", "o2", "o3"}));

        const HtmlElement link = document.elementById(u"a1");
        QCOMPARE(link.attribute(u"href"),
                 std::optional<QString>(QStringLiteral("/asset_immobilisation/?asset_id=4&action=immobilise")));
        // A missing attribute gives nullopt, while the empty value of o1 in the next line gives an
        // empty string; callers can tell the two apart.
        QCOMPARE(document.elementById(u"a2").attribute(u"href"), std::nullopt);
        QCOMPARE(document.elementById(u"o1").attribute(u"value"), std::optional<QString>(QString()));

        const HtmlElement icon = document.elementById(u"i1");
        QCOMPARE(icon.classes(), (QStringList{"fa", "fa-truck"}));
        QVERIFY(icon.hasClass(u"fa-truck"));
        // Classes compare as whole words, so a prefix of "fa-truck" is no match.
        QVERIFY(!icon.hasClass(u"fa-tr"));
    }

    void firstOfTwoEqualIdsWins()
    {
        const HtmlDocument document(QStringLiteral("<p id='d' class='one'></p><div><p id='d' class='two'></p></div>"));
        QCOMPARE(document.elementById(u"d").classes(), QStringList{"one"});
        QVERIFY(document.elementById(u"missing").isNull());
    }

    void nullElementAnswersEmpty()
    {
        const HtmlElement nothing;
        QVERIFY(nothing.isNull());
        QCOMPARE(nothing.tagName(), QString());
        QCOMPARE(nothing.text(), QString());
        QCOMPARE(nothing.attribute(u"id"), std::nullopt);
        QVERIFY(nothing.select(u"p").isEmpty());
        QVERIFY(nothing.parent().isNull());
    }

    void elementsOutliveTheirDocument()
    {
        // Declared outside the block so that it is read after the document is destroyed; an
        // element must not depend on memory freed with its document.
        HtmlElement kept;
        {
            const HtmlDocument document(QStringLiteral("<p id='k'>still here</p>"));
            kept = document.elementById(u"k");
        }
        QCOMPARE(kept.text(), QStringLiteral("still here"));
    }

    void deepNestingDoesNotExhaustTheStack()
    {
        QString html;
        // The spans are never closed, so the b lies 4000 levels down. Parsing, selecting and
        // collecting text must all cope with that depth, and the page must be accepted, not
        // refused.
        for (int i = 0; i < 4000; ++i)
            html += QStringLiteral("<span>");
        html += QStringLiteral("<b id='deep'>x</b>");
        const HtmlDocument document(html);
        QCOMPARE(document.select(u"b").size(), 1);
        QVERIFY(document.documentElement().text().endsWith(u'x'));
    }

    void hostilePagesAreCheapOrRefused_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("20,000 nested div") << repeated("<div>", 20000);
        QTest::newRow("50,000 nested div") << repeated("<div>", 50000);
        // A new a closes the one still open and makes the parser reopen the b elements in effect,
        // so the tree can grow much faster than the source.
        QTest::newRow("misnested a and b, 360 KB") << repeated("<a><b>", 60000);
        QTest::newRow("misnested a and b with attributes") << repeated("<a x><b y>t", 40000);
        QTest::newRow("nested tables") << repeated("<table><tr><td>", 20000);
        QTest::newRow("deep, then flat") << repeated("<span>", 4000) + repeated("<div></div>", 100000);
    }

    void hostilePagesAreCheapOrRefused()
    {
        QFETCH(QString, html);
        // Without the reset, an earlier test's higher peak would hide growth: with an old peak of
        // 300 MB, a climb from 100 to 200 MB would read as zero.
        QVERIFY(resetPeakResident());
        const qint64 before = peakResidentBytes();
        const double start = threadCpuSeconds();
        // Parsing and refusing are both accepted, and both are measured: a page refused only after
        // costly work still fails the limits below. The peak stays readable after the document is
        // gone.
        try {
            const HtmlDocument document(html);
            QVERIFY(!document.documentElement().isNull());
        } catch (const HtmlRefused&) {
        }
        const double seconds = threadCpuSeconds() - start;
        const qint64 grown = peakResidentBytes() - before;
        QVERIFY2(seconds < 1.0, qPrintable(QStringLiteral("%1 s").arg(seconds)));
        QVERIFY2(grown < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes").arg(grown)));
    }

    void largePlainPagesStillParse_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("rows");
        // A row is 32 characters, so 131000 rows make 4192000, and the table tags add 15. The next
        // line pads the remaining 2289 with blanks to reach 4194304, the largest length accepted.
        QString table = QStringLiteral("<table>%1</table>").arg(repeated("<tr><td>0123456789abcd</td></tr>", 131000));
        table += QString(4 * 1024 * 1024 - table.size(), u' ');
        QTest::newRow("a table of exactly 4 MiB") << table << 131000;
        // Each option start tag ends the option before it, so these are 10000 siblings and must
        // not count as nesting.
        QTest::newRow("10,000 options, end tags left out")
            << QStringLiteral("<select>%1</select>").arg(repeated("<option>x", 10000)) << 10000;
    }

    void largePlainPagesStillParse()
    {
        QFETCH(QString, html);
        QFETCH(int, rows);
        const HtmlDocument document(html);
        // One selector serves both rows of data, since a page holds either tr or option elements.
        QCOMPARE(document.select(u"tr, option").size(), rows);
    }

    void overTheCapIsRefused()
    {
        // One character over the largest accepted length, in flat text, so length alone causes the
        // refusal.
        QVERIFY_THROWS_EXCEPTION(HtmlRefused, HtmlDocument(QString(4 * 1024 * 1024 + 1, u'x')));
        // Only 250000 characters, far below the length cap, so here it is the nesting that is
        // refused.
        QVERIFY_THROWS_EXCEPTION(HtmlRefused, HtmlDocument(repeated("<div>", 50000)));
    }
};

} // namespace vantorel

// The tests need no window system, so a core application is enough. The moc include has to stay
// below the class, because Q_OBJECT is used in a source file and its generated code needs the full
// declaration.
QTEST_GUILESS_MAIN(vantorel::HtmlTest)
#include "tst_html.moc"
