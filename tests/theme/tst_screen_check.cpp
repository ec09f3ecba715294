/*
 * Loads small QML scenes into a test window, runs the screen check on them and compares the lines
 * it returns with the faults built into the scene, or with none. A _data function fills the rows
 * that Qt Test then feeds one by one to the function of the same name. Single readings use the
 * window as it stands; the two sweep tests let the check change the window's width and, through a
 * callback, the theme, and so count findings per width and per theme.
 */
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"

#include <QTest>

using namespace vantorel::testing;

// The screen check against small screens that each hold one fault, or none.
class TestScreenCheck : public QObject
{
    Q_OBJECT

private slots:
    void findings_data();
    void findings();
    void ignoredItemsByNameOrPrefix_data();
    void ignoredItemsByNameOrPrefix();
    void sweepReadsEveryWidth();
    void sweepReadsEveryTheme();
};

void TestScreenCheck::findings_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("allowedTruncations");
    // Empty: no finding; else the one finding holds this.
    QTest::addColumn<QString>("expected");

    QTest::newRow("black on white reads") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Text { objectName: "line"; x: 20; y: 20; text: "Fleet status"; color: "black" } })")
                                          << QStringList() << QString();
    // Dark on dark: by the WCAG formula these greys have luminances of about 0.091 and 0.033, so
    // (0.091 + 0.05) / (0.033 + 0.05) gives 1.7:1.
    QTest::newRow("dark grey on dark grey") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "#333333"
            Text { objectName: "row"; x: 20; y: 20; text: "Ignition on"; color: "#555555" } })")
                                            << QStringList() << QStringLiteral("text row has a contrast of");
    // The fade sits on the parent, not on the text: white at 0.2 over black shows as #333333,
    // about 1.7:1, which a reading of the text's own colour would miss.
    QTest::newRow("white faded to a fifth on black") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "black"
            Item { opacity: 0.2
                Text { objectName: "faint"; x: 20; y: 20; text: "Driver behaviour"; color: "white" } } })")
                                                     << QStringList() << QStringLiteral("text faint has a contrast of");
    // #888 on white is 3.5:1: too little for body text, enough for large text.
    QTest::newRow("small mid grey on white") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Text { objectName: "small"; x: 20; y: 20; text: "Local time"; color: "#888888"; font.pixelSize: 13 } })")
                                             << QStringList() << QStringLiteral("needs 4.5:1");
    QTest::newRow("large mid grey on white") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Text { x: 20; y: 20; text: "Local time"; color: "#888888"; font.pixelSize: 30 } })")
                                             << QStringList() << QString();
    // The hidden text would fail if it were read, #444444 on #333333, so no finding means that the
    // panel declared after it, and thus drawn over it, was noticed.
    QTest::newRow("a text under an opaque panel is not read") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "#333333"
            Text { x: 20; y: 20; text: "Hidden below"; color: "#444444" }
            Rectangle { x: 0; y: 0; width: 300; height: 100; color: "white" } })")
                                                              << QStringList() << QString();
    QTest::newRow("a text clipped away is not read") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "#333333"
            Item { width: 100; height: 10; clip: true
                Text { y: 40; text: "Scrolled away"; color: "#444444" } } })")
                                                     << QStringList() << QString();
    // The second text starts 20 px right of and 4 px below the first, inside its box, and the
    // finding names both in the order they are declared.
    QTest::newRow("two texts drawn over each other") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Text { objectName: "date"; x: 20; y: 20; text: "21/12/2026"; color: "black" }
            Text { objectName: "events"; x: 40; y: 24; text: "Events"; color: "black" } })")
                                                     << QStringList() << QStringLiteral("texts date and events overlap");
    QTest::newRow("texts side by side") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Row { x: 20; y: 20; spacing: 8
                Text { text: "21/12/2026"; color: "black" }
                Text { text: "Events"; color: "black" } } })")
                                        << QStringList() << QString();
    QTest::newRow("an elided text") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Text { objectName: "range"; x: 20; y: 20; width: 60; elide: Text.ElideRight
                   text: "21/12/2026 – 27/12/2026"; color: "black" } })")
                                    << QStringList() << QStringLiteral("text range is cut short");
    // The rules name the allowed text by its objectName; apart from that list the scene is cut
    // short in the same way as the one above.
    QTest::newRow("an elided text the screen allows") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Text { objectName: "assetName"; x: 20; y: 20; width: 60; elide: Text.ElideRight
                   text: "A very long asset name"; color: "black" } })")
                                                      << QStringList{QStringLiteral("assetName")} << QString();
    // White at 0.4 over #20262d is about #797d81, some 3.7:1 and too little for body text. This
    // row and the next differ in enabled_, which is what excuses the label here.
    QTest::newRow("a disabled control's faint label") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "#20262d"
            Rectangle { property bool enabled_: false; x: 20; y: 20; width: 120; height: 36; color: "transparent"
                        opacity: 0.4
                Text { anchors.centerIn: parent; text: "Today"; color: "white" } } })")
                                                      << QStringList() << QString();
    // The text has no objectName, so the finding gives its words and the named item around it.
    QTest::newRow("the same label enabled") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "#20262d"
            Rectangle { objectName: "today"; property bool enabled_: true; x: 20; y: 20; width: 120; height: 36
                        color: "transparent"; opacity: 0.4
                Text { anchors.centerIn: parent; text: "Today"; color: "white" } } })")
                                            << QStringList() << QStringLiteral("text \"Today\" in today has a contrast of");
    // Later siblings lie on top: the MouseArea covers the button and would take its press. The
    // next row has the same cover with no accepted buttons, which blocks nothing.
    QTest::newRow("a button under an area that takes presses") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Button { objectName: "play"; x: 20; y: 20; text: "Play clip" }
            MouseArea { objectName: "cover"; x: 0; y: 0; width: 300; height: 120 } })")
                                                               << QStringList()
                                                               << QStringLiteral("control play is under cover");
    QTest::newRow("a button under an area that only hovers") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Button { x: 20; y: 20; text: "Play clip" }
            MouseArea { x: 0; y: 0; width: 300; height: 120; acceptedButtons: Qt.NoButton; hoverEnabled: true } })")
                                                             << QStringList() << QString();
    // A handler has no area of its own, so the finding names the item that holds it.
    QTest::newRow("a button under a tap handler") << QByteArray(R"(
        Rectangle { anchors.fill: parent; color: "white"
            Button { objectName: "revoke"; x: 20; y: 20; text: "Revoke" }
            Item { objectName: "sheet"; x: 0; y: 0; width: 300; height: 120; TapHandler { } } })")
                                                  << QStringList() << QStringLiteral("control revoke is under sheet");
}

void TestScreenCheck::findings()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, allowedTruncations);
    QFETCH(QString, expected);

    // The width comes back in the prefix checked at the end, which starts with fixture at 700 px.
    QmlHarness harness(QSize(700, 400));
    QVERIFY(harness.loadInline("import QtQuick\nimport QtQuick.Controls.Basic\n" + body));
    const QStringList found =
        ScreenCheck(harness.window(), {QStringLiteral("fixture"), allowedTruncations, {}}).findings(QStringLiteral("light"));
    if (expected.isEmpty()) {
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    } else {
        // The count is compared first: QCOMPARE returns on a mismatch, so first() is not reached
        // on an empty list, and a second, unplanned finding fails too.
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().contains(expected), qPrintable(found.first()));
        QVERIFY2(found.first().startsWith(QStringLiteral("fixture at 700 px, light: ")), qPrintable(found.first()));
    }
}

void TestScreenCheck::ignoredItemsByNameOrPrefix_data()
{
    QTest::addColumn<QStringList>("ignored");
    QTest::addColumn<int>("findings");
    // Both marks have one fault each. A trailing star makes the entry a prefix; without it the
    // whole name has to match, so peak- leaves both findings in place.
    QTest::newRow("nothing left out") << QStringList() << 2;
    QTest::newRow("one by its name") << QStringList{QStringLiteral("peak-1")} << 1;
    QTest::newRow("every name a prefix begins") << QStringList{QStringLiteral("peak-*")} << 0;
    QTest::newRow("a name is no prefix") << QStringList{QStringLiteral("peak-")} << 2;
}

void TestScreenCheck::ignoredItemsByNameOrPrefix()
{
    QFETCH(QStringList, ignored);
    QFETCH(int, findings);
    // Two marks of too little contrast; what is inside a left-out item is left out with it.
    QmlHarness harness(QSize(700, 400));
    QVERIFY(harness.loadInline(R"(
        import QtQuick
        Rectangle { color: "#333333"
            Item { objectName: "peak-1"; x: 20; y: 20; width: 80; height: 20
                Text { text: "Peak"; color: "#555555" } }
            Item { objectName: "peak-2"; x: 20; y: 60; width: 80; height: 20
                Text { text: "Peak"; color: "#555555" } } })"));
    const QStringList found =
        ScreenCheck(harness.window(), {QStringLiteral("marks"), {}, ignored}).findings(QStringLiteral("light"));
    QCOMPARE(found.size(), findings);
}

void TestScreenCheck::sweepReadsEveryWidth()
{
    // Two texts of 450 px, one on each edge: they meet only below 900 px.
    QmlHarness harness(QSize(1600, 400));
    // The large font shrinks until it fits 450 px, so the painted words fill the boxes. At 700 px
    // the right box starts at 250, 200 px inside the left one; at 850 it starts at 400, still 50
    // px inside; at 1000 it starts at 550 and clears it.
    QVERIFY(harness.loadInline(R"(
        import QtQuick
        Rectangle { color: "white"
            Text { objectName: "left"; width: 450; height: 60; font.pixelSize: 200
                   fontSizeMode: Text.HorizontalFit; text: "Left header"; color: "black" }
            Text { objectName: "right"; anchors.right: parent.right; width: 450; height: 60; font.pixelSize: 200
                   fontSizeMode: Text.HorizontalFit; horizontalAlignment: Text.AlignRight
                   text: "Right header"; color: "black" } })"));
    const QStringList found = ScreenCheck::sweep(harness, {QStringLiteral("edges"), {}, {}}, {QStringLiteral("light")});
    QCOMPARE(found, QStringList{QStringLiteral("edges at 700 px, light: texts left and right overlap")});
    // The sweep has to put back the width it found.
    QCOMPARE(harness.window()->width(), 1600);
    // The widths a screen also meets in the app are read after the three.
    ScreenCheckRules inApp{QStringLiteral("edges"), {}, {}};
    // Of the two extra widths 850 lies below the meeting point of 900 and 1000 above it, so one
    // more finding is due, after the one at 700.
    inApp.alsoAt = {850, 1000};
    QCOMPARE(ScreenCheck::sweep(harness, inApp, {QStringLiteral("light")}),
             (QStringList{QStringLiteral("edges at 700 px, light: texts left and right overlap"),
                          QStringLiteral("edges at 850 px, light: texts left and right overlap")}));
    QCOMPARE(harness.window()->width(), 1600);
}

void TestScreenCheck::sweepReadsEveryTheme()
{
    QmlHarness harness(QSize(700, 400));
    QVERIFY(harness.loadInline(R"(
        import QtQuick
        Rectangle { objectName: "page"; color: "white"
            Text { objectName: "title"; x: 20; y: 20; text: "Fleet status"; color: "#222222" } })"));
    QObject* page = harness.find(QStringLiteral("page"));
    QVERIFY(page);
    // The dark theme forgot its text colour.
    const QStringList found = ScreenCheck::sweep(harness, {QStringLiteral("themes"), {}, {}},
                                                 {QStringLiteral("light"), QStringLiteral("dark")},
                                                 [&](const QString& theme) {
                                                     // The sweep passes the name of the theme it is about
                                                     // to read. The text stays #222222: on white it
                                                     // reads, on 0x1e1e1e it has about 1.05:1.
                                                     page->setProperty("color", theme == QLatin1String("dark")
                                                                                    ? QColor(0x1e, 0x1e, 0x1e)
                                                                                    : QColor(Qt::white));
                                                 });
    // Three widths times the one theme that fails; the light readings add nothing.
    QCOMPARE(found.size(), 3);
    for (const QString& line : found)
        QVERIFY2(line.contains(QStringLiteral(", dark: text title has a contrast of")), qPrintable(line));
}

// The harness opens windows, so this needs the GUI application that QTEST_MAIN makes.
QTEST_MAIN(TestScreenCheck)
#include "tst_screen_check.moc"
