// The records dialog and the Log tab on screen, offscreen over the simulator: they read well at
// every width, and the platform's texts in them are letters, never markup.

#include "../asset_control/asset_control_client_rig.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "core/clock.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/settle_posted_work.h"
#include "support/test_classes.h"
#include "support/wait_until.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace vantorel {

namespace {

using testing::QmlHarness;

/// Every drawn text item below `item` that shows `fragment`.
QList<QQuickItem*> recordsScreenTexts(QQuickItem* item, const QString& fragment)
{
    // Walks the tree depth first, the item itself included. The match on "QQuickText" also takes
    // in types derived from it, and visibility is not tested, so a hidden text counts too.
    QList<QQuickItem*> found;
    if (!item)
        return found;
    if (item->inherits("QQuickText") && item->property("text").toString().contains(fragment))
        found.append(item);
    for (QQuickItem* child : item->childItems())
        found += recordsScreenTexts(child, fragment);
    return found;
}

} // namespace

// One simulator rig serves the whole class and is reset after each test. Each test builds its own
// harness first and its tab second, so the tab is destroyed while the window and engine it lives
// in still exist.
class AssetRecordsScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::AssetControlClientRig> m_rig;

    testing::AssetControlClientRig& rig() { return *m_rig; }

    /// A tab in the harness once it lists its first page; none when it did not.
    std::unique_ptr<AssetControlTabItem> listedTab(QmlHarness& harness)
    {
        if (!harness.loadInline("import QtQuick\nItem { objectName: \"tab-host\" }"))
            return nullptr;
        AssetControlWorkspaceInputs in;
        // The workspace gets its client through this factory, which captures the test object; the
        // rig must therefore outlive the tab.
        in.repositoryFactory = [this] { return testing::readyClient(rig().client()); };
        in.clock = &Clock::system();
        std::unique_ptr<AssetControlTabItem> tab(AssetControlTabItem::create(std::move(in), harness.engine()));
        if (!tab)
            return nullptr;
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        AssetControlTabItem* item = tab.get();
        // This sets the visual parent only. Ownership stays with the unique_ptr, so the host does
        // not delete the tab.
        item->setParentItem(host);
        item->setSize(QSizeF(host->width(), host->height()));
        // The tab has no anchors here, so its size is copied by hand whenever the host's changes;
        // without this, sweep() would resize the window around a tab of fixed size. With the tab
        // as context object, the connection ends when the tab is destroyed.
        QObject::connect(host, &QQuickItem::widthChanged, item, [item, host] { item->setWidth(host->width()); });
        QObject::connect(host, &QQuickItem::heightChanged, item, [item, host] { item->setHeight(host->height()); });
        // A page that exists may still be empty or in the middle of a reload, so all three
        // conditions must hold before a test takes the first asset from it.
        const auto listed = [&] {
            const auto& page = item->workspace()->page();
            return page && !page->items.isEmpty() && !item->workspace()->listLoading();
        };
        // On a timeout the tab is destroyed with its unique_ptr and the caller sees null, which
        // each test checks before going on.
        if (!testing::waitUntil(listed, testing::waitMs))
            return nullptr;
        return tab;
    }

    // Reads the page without a check, so it may be called only on a tab that listedTab() returned.
    QString firstAsset(const AssetControlTabItem& tab) { return tab.workspace()->page()->items.first().id; }

    /// A device page of `assetId` whose only record holds `value` in its event column.
    QByteArray deviceLogHolding(const QString& assetId, const QString& clientId, const QString& value)
    {
        // The value goes inside a JSON string, so its quotes are escaped: src="x" becomes
        // src=\"x\". Nothing else is escaped, so a value passed here must hold no backslash or
        // control character.
        QString escaped = value;
        escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        // These are the members of a JSON object without its outer braces, the form handed to
        // rig().reply(). The three-argument arg() fills all places in one pass, so a percent sign
        // in the value is not taken for another place. The column label carries markup as well, to
        // test the heading along with the cell.
        const QString rest =
            QStringLiteral(
                R"("asset_id": "%1", "client_id": "%2", "timezone": "UTC", "has_more": false,)"
                R"( "columns": [{"key": "event", "label": "<i>Event</i>", "type": "text", "default_visible": true}],)"
                R"( "source": {"ordering": "recorded_at_desc", "corrections": "canonical_map_neighbours",)"
                R"( "live_mode": "manual", "backend": "timeseries"},)"
                R"( "items": [{"id": "1", "recorded_at": "2024-03-04T23:30:00Z", "values": {"event": "%3"}}],)"
                R"( "request": {"limit": 50, "date_from": null, "date_to": null, "timezone": "UTC"})")
                .arg(assetId, clientId, escaped);
        return rig().reply(rest.toUtf8());
    }

    /// Reads the screen at every width in every theme, saving `name` at each width in light.
    QStringList sweep(QmlHarness& harness, const QString& name, const testing::ScreenCheckRules& rules)
    {
        // Findings are gathered over the whole sweep instead of stopping at the first, so one run
        // reports each width and theme that reads badly. Themes that are not ready count as a
        // finding too; an empty list would look like a pass.
        testing::ScreenThemes themes;
        QStringList found;
        if (!themes.ready())
            return {QStringLiteral("themes not ready")};
        for (const QString& theme : testing::ScreenThemes::all()) {
            themes.apply(theme);
            for (const int width : testing::ScreenCheck::widths) {
                harness.resizeWindow(QSize(width, 900));
                // A missing frame is noted as a finding and the sweep goes on with the next
                // checks.
                if (!harness.waitForFrame())
                    found.append(QStringLiteral("no frame at %1").arg(width));
                if (theme == u"light")
                    harness.saveScreenshot(QStringLiteral("%1-%2").arg(name).arg(width));
                found += testing::ScreenCheck(harness.window(), rules).findings(theme);
            }
        }
        // Puts back the light theme and the 1100 by 900 size the harness was made with, so that
        // the steps after a sweep start from a known layout. The last screenshot is taken in that
        // state, under the plain name.
        themes.apply(QStringLiteral("light"));
        harness.resizeWindow(QSize(1100, 900));
        harness.waitForFrame();
        harness.saveScreenshot(name);
        return found;
    }

private slots:
    void initTestCase() { m_rig = std::make_unique<testing::AssetControlClientRig>(); }
    void cleanupTestCase() { m_rig.reset(); }
    void cleanup() { rig().reset(); }

    void theRecordsDialogReadsWell()
    {
        QmlHarness harness(QSize(1100, 900));
        std::unique_ptr<AssetControlTabItem> tab = listedTab(harness);
        QVERIFY(tab);
        // No section is given, so the dialog opens on the changes.
        tab->requestRecords(firstAsset(*tab));
        QVERIFY(harness.openedPopup(QStringLiteral("asset-control-records-dialog")));
        // The popup can be open before its records have arrived. The count line is waited for
        // because it appears only once there is something to count.
        QVERIFY(testing::waitUntil(
            [&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-history-count")) != nullptr; },
            testing::waitMs));
        // The whole text is compared, so a change in the page size, the order or the wording shows
        // up here.
        QCOMPARE(
            harness.findVisibleInWindow(QStringLiteral("asset-control-history-count"))->property("text").toString(),
            QStringLiteral("25 changes loaded · Latest first"));
        // The record and field chips come with the first page.
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-history-chip-record")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-control-history-chip-field")));
        // The browser lies under the modal dialog, which takes its presses.
        const testing::ScreenCheckRules rules{
            QStringLiteral("Asset records"), {}, {QStringLiteral("asset-control-browser")}};
        // The same rules serve both sweeps of this dialog, since the browser lies under it in
        // each.
        const QStringList found = sweep(harness, QStringLiteral("asset-records-dialog"), rules);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The device log in the same dialog.
        QVERIFY(harness.tap(QStringLiteral("asset-control-record-kind-deviceLog")));
        // Switching the kind starts another read, so the table is waited for before the sweep
        // measures it.
        QVERIFY(testing::waitUntil(
            [&] {
                return harness.findVisibleInWindow(QStringLiteral("asset-control-history-device-table")) != nullptr;
            },
            testing::waitMs));
        const QStringList device = sweep(harness, QStringLiteral("asset-device-log"), rules);
        QVERIFY2(device.isEmpty(), qPrintable(device.join(QLatin1Char('\n'))));

        // The column chooser lists the page's columns, the shown ones ticked.
        QVERIFY(harness.tap(QStringLiteral("asset-control-history-columns")));
        QObject* chooser = harness.openedPopup(QStringLiteral("asset-control-history-columns-dialog"));
        QVERIFY(chooser);
        const QStringList chooserTexts = QmlHarness::shownTexts(chooser);
        QVERIFY2(chooserTexts.contains(QStringLiteral("Device log columns")), qPrintable(chooserTexts.join(u'|')));
        QVERIFY2(chooserTexts.contains(QStringLiteral("Odometer")), qPrintable(chooserTexts.join(u'|')));
        // Closed before the next tap, as the chooser lies over the button that the tap has to
        // reach.
        QVERIFY(harness.closePopup(chooser));
        // So does the date picker, for up to 31 days.
        QVERIFY(harness.tap(QStringLiteral("asset-control-history-dates")));
        QObject* picker = harness.openedPopup(QStringLiteral("asset-date-range-picker"));
        QVERIFY(picker);
        QVERIFY(QmlHarness::shownTexts(picker).contains(QStringLiteral("Choose up to 31 calendar days")));
        QVERIFY(harness.closePopup(picker));

        // Closed by its button, it opens again on the next request.
        QVERIFY(harness.tap(QStringLiteral("asset-control-records-close")));
        // Waits until no popup is left rather than checking at once, since closing need not be
        // finished when the tap returns.
        QVERIFY(testing::waitUntil([&] { return harness.openPopups().isEmpty(); }, testing::waitMs));
        QVERIFY(!tab->workspace()->dialogOpen());
        // Asks for the same asset a second time, which shows that a repeated request is not
        // ignored as unchanged.
        tab->requestRecords(firstAsset(*tab));
        QVERIFY(harness.openedPopup(QStringLiteral("asset-control-records-dialog")));

        // Narrower than 500 px, the kinds are a drop-down and the subtitle is the reference.
        QVERIFY(testing::waitUntil(
            [&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-history-count")) != nullptr; },
            testing::waitMs));
        // The sweep left the window at 1100 px, so the wide form of the control is expected first.
        QQuickItem* kinds = harness.findVisibleInWindow(QStringLiteral("asset-control-record-kind"));
        QVERIFY(kinds && !kinds->inherits("QQuickComboBox"));
        harness.resizeWindow(QSize(480, 900));
        QVERIFY(harness.waitForFrame());
        // Looked up again by name after the resize, because the narrow layout shows a different
        // item under the same name and the earlier pointer refers to the wide one.
        kinds = harness.findVisibleInWindow(QStringLiteral("asset-control-record-kind"));
        QVERIFY(kinds && kinds->inherits("QQuickComboBox"));
        const AssetControlAsset& asset = tab->workspace()->page()->items.first();
        // An asset without a reference falls back to its name, so the subtitle is not left blank.
        QCOMPARE(
            harness.findVisibleInWindow(QStringLiteral("asset-control-records-subtitle"))->property("text").toString(),
            asset.reference.isEmpty() ? asset.name : asset.reference);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void aDeviceValueThatLooksLikeMarkupShowsAsLetters()
    {
        QmlHarness harness(QSize(1100, 900));
        std::unique_ptr<AssetControlTabItem> tab = listedTab(harness);
        QVERIFY(tab);
        const AssetControlAsset& asset = tab->workspace()->page()->items.first();
        // The picture's address points at the simulator itself, so that an attempt to load it
        // would be counted among the rig's requests.
        const QString picturePath = QStringLiteral("/records-screen-picture.png");
        const QString markup =
            QStringLiteral("<img src=\"") + rig().sim().origin() + picturePath + QStringLiteral("\"><b>Ignition</b>");
        // The reply must be in place before the dialog asks for the device log, or the first page
        // would come from the simulator's own records.
        rig().sim().control().answerRaw(testing::assetPath(asset.id) + QStringLiteral("device-log/"),
                                        deviceLogHolding(asset.id, asset.clientId.value_or(QString()), markup));
        tab->requestRecords(asset.id, QStringLiteral("device"));
        // Built from the reply above: record id 1 and column key "event".
        const QString cellName = QStringLiteral("asset-control-device-value-1-event");
        QVERIFY(testing::waitUntil([&] { return harness.findVisibleInWindow(cellName) != nullptr; }, testing::waitMs));
        QQuickItem* cell = harness.findVisibleInWindow(cellName);
        QCOMPARE(cell->property("text").toString(), markup);
        // A picture load could start only after the text is laid out. Two frames with the posted
        // work settled between them give it that chance, so the zero requests checked next mean
        // something.
        QVERIFY(harness.waitForFrame());
        testing::settlePostedWork();
        QVERIFY(harness.waitForFrame());
        QCOMPARE(rig().requests(picturePath), 0);
        // No text item anywhere turned the value or the column's label into a picture or styled
        // letters.
        for (QQuickItem* text : recordsScreenTexts(harness.window()->contentItem(), QStringLiteral("<img")))
            QCOMPARE(text->property("textFormat").toInt(), 0);
        // Exactly one text shows the label, tags included. A textFormat of 0 is Text.PlainText;
        // the default AutoText would compare as 2 and fail, even where the letters happened to
        // look right.
        const QList<QQuickItem*> headings = recordsScreenTexts(harness.window()->contentItem(), QStringLiteral("<i>"));
        QCOMPARE(headings.size(), 1);
        QCOMPARE(headings.first()->property("text").toString(), QStringLiteral("<i>Event</i>"));
        QCOMPARE(headings.first()->property("textFormat").toInt(), 0);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }

    void theLogTabReadsWell()
    {
        QmlHarness harness(QSize(1100, 900));
        std::unique_ptr<AssetControlTabItem> tab = listedTab(harness);
        QVERIFY(tab);
        // The Log tab is built from inline QML. The aliases on the outer rectangle pass the tab
        // and the asset id through to the page inside it.
        QQmlComponent component(&harness.engine());
        component.setData("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.AssetControl\n"
                          "Rectangle { property alias tab: log.tab; property alias assetId: log.assetId\n"
                          "  color: VN.cardColour\n"
                          "  AssetPageLogTab { id: log; anchors.fill: parent; anchors.margins: 16 } }",
                          QUrl(QStringLiteral("file:log-tab.qml")));
        // Initial properties are set before the component completes, so the page does not start up
        // without its tab and asset. A failed creation gives null, and the next line prints the
        // reason.
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            {{QStringLiteral("tab"), QVariant::fromValue(tab.get())}, {QStringLiteral("assetId"), firstAsset(*tab)}}));
        QVERIFY2(made, qPrintable(component.errorString()));
        auto* page = qobject_cast<QQuickItem*>(made.get());
        // The tab stays shown, for its workspace to run, but its browser steps aside.
        tab->view()->setVisible(false);
        auto* host = qobject_cast<QQuickItem*>(harness.root());
        // The page becomes a sibling of the tab item under the same host, raised above it by its z
        // value, and follows the host's size in the same way as the tab does.
        page->setParentItem(host);
        page->setZ(10);
        page->setSize(QSizeF(host->width(), host->height()));
        QObject::connect(host, &QQuickItem::widthChanged, page, [page, host] { page->setWidth(host->width()); });
        QObject::connect(host, &QQuickItem::heightChanged, page, [page, host] { page->setHeight(host->height()); });
        QVERIFY(testing::waitUntil(
            [&] { return harness.findVisibleInWindow(QStringLiteral("asset-control-history-count")) != nullptr; },
            testing::waitMs));
        // Nothing lies under this page that has to be excused, so both lists in the rules are
        // empty.
        const QStringList found =
            sweep(harness, QStringLiteral("asset-page-log"), {QStringLiteral("Asset page log"), {}, {}});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        tab->view()->setVisible(true);
        // Destroyed here rather than at the end of the scope, so that problems raised while the
        // page goes away are still caught by the check below.
        made.reset();
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }
};

} // namespace vantorel

// Stands outside the namespace, hence the full name. The moc file is included because a class with
// Q_OBJECT is defined in this source file and not in a header.
VN_REGISTER_TEST_CLASS(vantorel::AssetRecordsScreenTest);
#include "test_asset_records_screens.moc"
