#include "core/html/html_document.h"

#include <QTest>

namespace vantorel {

namespace {

// The ids of the matched elements, in the order the query returned them.
QStringList idsOf(const QList<HtmlElement>& elements)
{
    QStringList ids;
    for (const HtmlElement& element : elements)
        ids.append(element.attributeOr(u"id", QStringLiteral("?")));
    return ids;
}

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
        QTest::newRow("descendant reaches any depth") << ".ac2-stat-tile__head span" << QStringList{"t1", "t2"};
        QTest::newRow("child only one level") << ".ac2-stat-tile__head > span" << QStringList{"t1"};
        QTest::newRow("tag and id") << "script#map-stats-buckets" << QStringList{"map-stats-buckets"};
        QTest::newRow("tag and id of another tag") << "div#map-stats-buckets" << QStringList{};
        QTest::newRow("tag and class") << "table.log-table" << QStringList{"log"};
        QTest::newRow("implied tbody") << "tbody tr" << QStringList{"r1"};
        QTest::newRow("two classes both needed") << ".panel.wide" << QStringList{"panel"};
        QTest::newRow("two classes one missing") << ".panel.narrow" << QStringList{};
        QTest::newRow("upper-case source tags match") << "form > select" << QStringList{"client-selector-dropdown"};
        QTest::newRow("upper-case selector tag") << "SELECT" << QStringList{"client-selector-dropdown"};
        QTest::newRow("comma list in document order") << "th, #panel" << QStringList{"panel", "th1"};
        QTest::newRow("comma list without duplicates") << "#s1, section" << QStringList{"s1", "s2"};
        QTest::newRow("attribute presence") << "a[href]" << QStringList{"a1"};
        QTest::newRow("empty value still present") << "option[value]" << QStringList{"o1", "o2", "o3"};
        QTest::newRow("universal with attribute") << "*[disabled]" << QStringList{"o2"};
        QTest::newRow("descendant chain of three") << "#panel section span" << QStringList{"t1", "t2"};
        QTest::newRow("child then descendant") << "#panel > section span" << QStringList{"t1", "t2"};
        QTest::newRow("child chain breaks on the wrong parent") << "#panel > div span" << QStringList{};
    }

    void selectors()
    {
        QFETCH(QString, selector);
        QFETCH(QStringList, ids);
        const HtmlDocument document(QString::fromUtf8(samplePage));
        QCOMPARE(idsOf(document.select(selector)), ids);
        const HtmlElement first = document.selectFirst(selector);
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
        QVERIFY(!element.isNull());
        QCOMPARE(element.text(), text);
        QCOMPARE(element.textContent(), raw);
    }

    void attributesAndTree()
    {
        const HtmlDocument document(QString::fromUtf8(samplePage));
        const HtmlElement root = document.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("html"));
        QCOMPARE(root.attribute(u"data-superuser"), std::optional<QString>(QStringLiteral(" TRUE ")));
        QVERIFY(root.parent().isNull());

        const HtmlElement select = document.elementById(u"client-selector-dropdown");
        QCOMPARE(select.tagName(), QStringLiteral("select"));
        QCOMPARE(select.parent().tagName(), QStringLiteral("form"));
        QCOMPARE(select.parent().attribute(u"METHOD"), std::optional<QString>(QStringLiteral("POST")));
        QCOMPARE(idsOf(select.children()), (QStringList{"o1", "o2", "o3"}));

        const HtmlElement link = document.elementById(u"a1");
        QCOMPARE(link.attribute(u"href"),
                 std::optional<QString>(QStringLiteral("/asset_immobilisation/?asset_id=4&action=immobilise")));
        QCOMPARE(document.elementById(u"a2").attribute(u"href"), std::nullopt);
        QCOMPARE(document.elementById(u"o1").attribute(u"value"), std::optional<QString>(QString()));

        const HtmlElement icon = document.elementById(u"i1");
        QCOMPARE(icon.classes(), (QStringList{"fa", "fa-truck"}));
        QVERIFY(icon.hasClass(u"fa-truck"));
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
        for (int i = 0; i < 4000; ++i)
            html += QStringLiteral("<span>");
        html += QStringLiteral("<b id='deep'>x</b>");
        const HtmlDocument document(html);
        QCOMPARE(document.select(u"b").size(), 1);
        QVERIFY(document.documentElement().text().endsWith(u'x'));
    }
};

} // namespace vantorel

QTEST_GUILESS_MAIN(vantorel::HtmlTest)
#include "tst_html.moc"
