#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map_screen/screen_harness.h"
#include "support/qml/qml_harness.h"
#include "support/settle_posted_work.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapFleetPanel();

namespace vantorel::testing {

namespace {

const QString fleetPanel = QStringLiteral("qrc:/Vantorel/LiveMapFleetPanel/FleetPanel.qml");

QList<LiveMapAsset> demoFleet(qint64 now)
{
    return {
        screenAsset(QStringLiteral("1"), now, -27.4, 153.0,
                    {{"reference", "TRK-01"},
                     {"name", "<b>Hauler</b>"},
                     {"categories", {3}},
                     {"status", "active"},
                     {"site_name", "North yard"}}),
        screenAsset(QStringLiteral("2"), now - 3'600'000, -27.5, 153.1,
                    {{"reference", "TRK-02"}, {"categories", {3, 4}}, {"status", "normal"}, {"site_name", "Depot"}}),
        screenAsset(QStringLiteral("3"), now - 90'000'000, -27.6, 153.2,
                    {{"reference", "EXC-07"}, {"status", "no_comms_24_hours"}}),
        LiveMapAsset::fromJson(QStringLiteral("4"), {{"reference", "GEN-11"}, {"status", "normal"}}),
    };
}

/// A shown screen over the demo fleet with its panel in an offscreen window.
struct ViewFixture
{
    ScreenHarness h;
    QmlHarness qml;
    FleetPanelState* panel = nullptr;

    explicit ViewFixture(QSize size = QSize(380, 720))
        : qml(size)
    {
        h.client.standingFleet = demoFleet(h.clock.nowMs());
        h.start();
        h.show();
        if (!qml.load(QUrl(fleetPanel), {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(h.screen.get())}}))
            return;
        panel = qml.root()->property("fleet").value<FleetPanelState*>();
    }

    QQuickItem* item(const QString& name) const { return drawnItem(qobject_cast<QQuickItem*>(qml.root()), name); }
};

// Every text of ours drawn below `root` is plain text (the controls' own labels aside).
void verifyPlainText(QQuickItem* root)
{
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->inherits("QQuickAbstractButton") || child->inherits("QQuickTextInput"))
            continue;
        if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty())
            QVERIFY2(child->property("textFormat").toInt() == int(Qt::PlainText),
                     qPrintable(child->property("text").toString()));
        verifyPlainText(child);
    }
}

} // namespace

class FleetPanelViewTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapFleetPanel();
    }

    void theListShowsGroupsAndTilesAsPlainText()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* header = f.item(QStringLiteral("group-header-category:3"));
        QVERIFY(header);
        QQuickItem* name = f.item(QStringLiteral("map-asset-name-1"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("TRK-01"));
        QQuickItem* metadata = f.item(QStringLiteral("map-asset-metadata-2"));
        QVERIFY(metadata);
        QCOMPARE(metadata->property("text").toString(), QStringLiteral("Normal · 1 h ago"));
        QCOMPARE(f.item(QStringLiteral("map-asset-metadata-4"))->property("text").toString(),
                 QStringLiteral("Normal · not reported · No GPS position"));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-list"));
    }

    void aCollapsedGroupAndTheFiltersShowInThePanel()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        f.panel->toggleGroup(QStringLiteral("category:4"));
        f.panel->filterGroup(QStringLiteral("category:3"));
        f.panel->toggleQuickStatus(QStringLiteral("active"));
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* bar = f.item(QStringLiteral("fleetActiveFiltersText"));
        QVERIFY(bar);
        QCOMPARE(bar->property("text").toString(), QStringLiteral("Showing 1 of 4 assets"));
        QVERIFY(f.item(QStringLiteral("fleetCategoryChip"))->isVisible());
        QVERIFY(!f.item(QStringLiteral("list-asset-2")));
        QVERIFY(f.item(QStringLiteral("list-asset-1")));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-filters"));
        // "Clear all" through its button.
        QQuickItem* clearAll = f.item(QStringLiteral("fleetClearAll"));
        QVERIFY(clearAll);
        QMetaObject::invokeMethod(clearAll, "clicked");
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(!f.item(QStringLiteral("fleetActiveFilters"))->isVisible());
        QVERIFY(f.item(QStringLiteral("list-asset-2")));
    }

    void typingInTheSearchFieldNarrowsTheList()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        QQuickItem* field = f.item(QStringLiteral("fleetSearchField"));
        QVERIFY(field);
        field->forceActiveFocus();
        for (const char key : {'d', 'e', 'p', 'o', 't'})
            QTest::keyClick(f.qml.window(), key);
        QVERIFY(f.qml.waitForFrame());
        QCOMPARE(f.h.screen->filters().search, QStringLiteral("depot"));
        QVERIFY(f.item(QStringLiteral("list-asset-2")));
        QVERIFY(!f.item(QStringLiteral("list-asset-1")));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-search"));
    }

    void aNarrowPanelStillShowsItsRows()
    {
        ViewFixture f(QSize(300, 560));
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* name = f.item(QStringLiteral("map-asset-name-1"));
        QVERIFY(name);
        QVERIFY(name->width() > 0);
        QVERIFY(name->width() < 300);
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-narrow"));
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::FleetPanelViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fleet_panel_views.moc"
