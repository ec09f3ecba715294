// The inbox page over a screen of a demo account on the simulator, offscreen: the platform's
// texts as they came, the summary's sections, selection mode, the client picker, a failed feed,
// and the screen check at every width in every theme.
#include "native_hub_views_tests.h"

#include "../native_inbox/inbox_harness.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include "config.h"
#include "sim/native_hub_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/sim_control.h"

#include <QQuickItem>
#include <QTest>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_NativeHub();

namespace vantorel {

using testing::InboxHarness;
using testing::QmlHarness;
using testing::waitUntil;

namespace {

const QByteArray inboxPageQml = R"(
import QtQuick
import Vantorel.NativeHub
Item {
    id: root
    property NativeInboxScreen screenState
    NativeInboxPage { anchors.fill: parent; screen: root.screenState }
}
)";

// A section of a summary as the screen hands it to QML.
QVariantMap section(const QString& kind, int count, int previews)
{
    QVariantList rows;
    for (int n = 0; n < previews; ++n)
        rows.append(QVariantMap{{"id", QString::number(n + 1)},
                                {"title", QStringLiteral("Row %1").arg(n + 1)},
                                {"subtitle", QString()},
                                {"status", QString()},
                                {"occurredAt", QVariant()}});
    return {{"kind", kind},    {"title", kind.toUpper()}, {"actionLabel", QStringLiteral("Open ") + kind},
            {"count", count}, {"previews", rows}};
}

QString textOf(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findVisibleInWindow(name);
    return item ? item->property("text").toString() : QStringLiteral("<%1 not shown>").arg(name);
}

} // namespace

class NativeInboxViewsTest : public QObject
{
    Q_OBJECT
    testing::SimulatorFixture m_sim;

public:
    NativeInboxViewsTest() { m_sim.useAsAppPlatform(); }
    ~NativeInboxViewsTest() override { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); }

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_NativeHub();
    }
    void init()
    {
        m_sim.control().clearFaults();
        m_sim.control().run([](sim::PlatformSimulator& s) { s.nativeHub() = sim::NativeHubLedger(); });
    }

    // A body holding markup shows its characters; the summary's sections read their counts.
    void theFeedShowsThePlatformsTextAsItCame()
    {
        const QString body = QStringLiteral("<img src=\"https://example.invalid/a.png\"> Tyre <b>low</b> &amp; hot");
        InboxHarness h(m_sim);
        const QString first = markFirstItem(body);
        h.show();
        QVERIFY(h.settle());
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(load(harness, themes, h));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-body-" + first) != nullptr; }, 5000));

        QQuickItem* shown = harness.findVisibleInWindow("native-inbox-body-" + first);
        QCOMPARE(shown->property("text").toString(), body);
        QCOMPARE(shown->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(textOf(harness, "macos-app-bar-title"), QStringLiteral("Notifications · My account"));
        QCOMPARE(textOf(harness, "native-inbox-feed-heading"), QStringLiteral("Asset alerts"));

        QCOMPARE(textOf(harness, "native-notifications-messages-count"), QStringLiteral("3 items"));
        QCOMPARE(textOf(harness, "native-notifications-issues-count"), QStringLiteral("1 item"));
        QCOMPARE(textOf(harness, "native-notifications-service-count"), QStringLiteral("12 items"));
        // Collapsed, a section shows no rows; opened, its first ones and how many it holds.
        QVERIFY(!harness.findVisibleInWindow("native-notification-service-5200"));
        QVERIFY(harness.tap("native-notifications-service-tile"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-notifications-service-showing") != nullptr; }, 3000));
        QCOMPARE(textOf(harness, "native-notifications-service-showing"), QStringLiteral("Showing 8 of 12"));
        QCOMPARE(textOf(harness, "native-notifications-open-service").isEmpty(), false);

        QVERIFY(harness.waitForFrame());
        shot(harness, themes, "hub-inbox");
        const QStringList found = testing::ScreenCheck::sweep(harness, {"Inbox", {}, {}}, testing::ScreenThemes::all(),
                                                              [&](const QString& t) { themes.apply(t); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        // A row opens what it names; tall enough that the row is on screen to be pressed.
        harness.resizeWindow(QSize(1100, 1800));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("native-notification-service-5200"));
        QCOMPARE(h.selections.size(), 1);
        QCOMPARE(h.selections.first().title, QStringLiteral("Service due 1"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // Only sections that hold items show; a lone one opens by itself when asked to.
    void theSectionsListReadsItsCounts_data()
    {
        QTest::addColumn<QVariantList>("sections");
        QTest::addColumn<bool>("expandSingle");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("showing");

        const QVariantList zeroTwoZero{section("messages", 0, 0), section("service", 2, 2), section("issues", 0, 0)};
        QTest::newRow("0, 2, 0 collapsed") << zeroTwoZero << false << QStringList{"service"} << "2 items" << QString();
        QTest::newRow("0, 2, 0 opened alone") << zeroTwoZero << true << QStringList{"service"} << "2 items" << QString();
        QTest::newRow("one item") << QVariantList{section("inductions", 1, 1)} << true << QStringList{"inductions"}
                                  << "1 item" << QString();
        QTest::newRow("5 of 12") << QVariantList{section("service", 12, 5)} << true << QStringList{"service"}
                                 << "12 items" << "Showing 5 of 12";
        QTest::newRow("two never open alone")
            << QVariantList{section("messages", 3, 3), section("other", 1, 1)} << true
            << QStringList{"messages", "other"} << "3 items" << QString();
    }
    void theSectionsListReadsItsCounts()
    {
        QFETCH(QVariantList, sections);
        QFETCH(bool, expandSingle);
        QFETCH(QStringList, cards);
        QFETCH(QString, count);
        QFETCH(QString, showing);
        QmlHarness harness(QSize(700, 900));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.NativeHub\n"
                                   "Item { property var given\n property bool single\n"
                                   "NativeNotificationSections { width: parent.width; sections: parent.given;"
                                   " expandSingle: parent.single } }",
                                   {{"given", sections}, {"single", expandSingle}}));
        QVERIFY(harness.waitForFrame());
        for (const QString& kind : {QStringLiteral("messages"), QStringLiteral("service"), QStringLiteral("inductions"),
                                    QStringLiteral("issues"), QStringLiteral("other")})
            QCOMPARE(harness.findVisibleInWindow("native-notifications-" + kind) != nullptr, cards.contains(kind));
        QCOMPARE(textOf(harness, "native-notifications-" + cards.first() + "-count"), count);
        const bool open = expandSingle && cards.size() == 1;
        QCOMPARE(harness.findVisibleInWindow("native-notification-" + cards.first() + "-1") != nullptr, open);
        QCOMPARE(harness.findVisibleInWindow("native-notifications-" + cards.first() + "-showing") != nullptr,
                 !showing.isEmpty());
        if (!showing.isEmpty())
            QCOMPARE(textOf(harness, "native-notifications-" + cards.first() + "-showing"), showing);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // Selection mode counts the loaded alerts and what is ticked, by box or by the card.
    void selectionModeCountsTheLoadedAlerts()
    {
        InboxHarness h(m_sim);
        h.show();
        QVERIFY(h.settle());
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(load(harness, themes, h));
        QVERIFY(harness.tap("native-inbox-select"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-selection") != nullptr; }, 3000));
        QCOMPARE(harness.findVisibleInWindow("native-inbox-select")->property("text").toString(),
                 QStringLiteral("Done selecting"));
        // The summary steps aside while selecting.
        QVERIFY(!harness.findVisibleInWindow("native-notifications-messages"));

        const QStringList ids = h.ids();
        QVERIFY(ids.size() >= 3);
        QVERIFY(harness.tap("native-inbox-tick-" + ids.at(0)));
        QVERIFY(harness.tap("native-inbox-title-" + ids.at(1)));
        QVERIFY(waitUntil([&] { return h.screen->selectedCount() == 2; }, 3000));
        const int acknowledged = h.screen->loadedItems().acknowledgedCount();
        QCOMPARE(textOf(harness, "native-inbox-selection-loaded"),
                 QStringLiteral("%1 loaded asset alerts · %2 acknowledged").arg(ids.size()).arg(acknowledged));
        QCOMPARE(textOf(harness, "native-inbox-selection-selected"), QStringLiteral("2 selected"));
        QCOMPARE(textOf(harness, "native-inbox-select-all"), QStringLiteral("Select all %1 loaded alerts").arg(ids.size()));
        QVERIFY(harness.findVisibleInWindow("native-inbox-acknowledge-selected")->isEnabled());
        QVERIFY(harness.findVisibleInWindow("native-inbox-tick-" + ids.at(1))->property("checked").toBool());
        QVERIFY(!harness.findVisibleInWindow("native-inbox-tick-" + ids.at(2))->property("checked").toBool());
        // A card's own buttons wait while selecting.
        QVERIFY(!harness.findVisibleInWindow("native-inbox-options-" + ids.at(2))->isEnabled());

        QVERIFY(harness.waitForFrame());
        shot(harness, themes, "hub-inbox-selection");
        const QStringList found = testing::ScreenCheck::sweep(harness, {"Inbox selection", {}, {}},
                                                              testing::ScreenThemes::all(),
                                                              [&](const QString& t) { themes.apply(t); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        QVERIFY(harness.tap("native-inbox-clear-selection"));
        QCOMPARE(textOf(harness, "native-inbox-selection-selected"), QStringLiteral("0 selected"));
        QVERIFY(!harness.findVisibleInWindow("native-inbox-acknowledge-selected")->isEnabled());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // The picker lists "All clients" first with its mark, then the account's clients; a pick
    // narrows the inbox and carries the mark next time.
    void thePickerListsTheClients()
    {
        InboxHarness h(m_sim);
        h.show();
        QVERIFY(h.settle());
        QVERIFY2(h.screen->clientFilterSupported(), qPrintable(h.screen->clientNotice()));
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(load(harness, themes, h));
        QCOMPARE(textOf(harness, "native-inbox-client-filter-name"), QStringLiteral("All clients"));
        QVERIFY(harness.tap("native-inbox-client-filter"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-client-all") != nullptr; }, 3000));

        QCOMPARE(textOf(harness, "native-client-picker-title"), QStringLiteral("Filter notifications"));
        QVERIFY(harness.findVisibleInWindow("native-client-all-check"));
        const QVariantList clients = h.screen->clientPicker()->clientRows();
        QVERIFY(!clients.isEmpty());
        for (const QVariant& client : clients) {
            const QString id = client.toMap().value("id").toString();
            QVERIFY2(harness.findVisibleInWindow("native-client-" + id), qPrintable(id));
            QVERIFY(!harness.findVisibleInWindow("native-client-" + id + "-check"));
        }
        QVERIFY(!harness.findVisibleInWindow("native-client-none"));

        QVERIFY(harness.waitForFrame());
        shot(harness, themes, "hub-client-picker");
        // The inbox under the dialog is dimmed by the dialog's modal shade on purpose.
        const testing::ScreenCheckRules rules{
            "Client picker", {}, {"native-inbox-app-bar", "native-inbox-toolbar", "native-inbox-feed"}};
        const QStringList found = testing::ScreenCheck::sweep(harness, rules,
                                                              testing::ScreenThemes::all(),
                                                              [&](const QString& t) { themes.apply(t); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        const QVariantMap chosen = clients.first().toMap();
        QVERIFY(harness.tap("native-client-" + chosen.value("id").toString()));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow("native-client-all"); }, 3000));
        QVERIFY(h.settle());
        QCOMPARE(textOf(harness, "native-inbox-client-filter-name"), chosen.value("name").toString());
        QCOMPARE(textOf(harness, "native-inbox-client-scope"), QStringLiteral("Platform issues apply to all clients."));

        QVERIFY(harness.tap("native-inbox-client-filter"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-client-all") != nullptr; }, 3000));
        QVERIFY(!harness.findVisibleInWindow("native-client-all-check"));
        QVERIFY(harness.findVisibleInWindow("native-client-" + chosen.value("id").toString() + "-check"));
        QVERIFY(harness.tap("native-client-cancel"));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow("native-client-all"); }, 3000));
        QCOMPARE(textOf(harness, "native-inbox-client-filter-name"), chosen.value("name").toString());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // "Unread" narrows the feed and sets the summary aside; "All" brings it back.
    void unreadSetsTheSummaryAside()
    {
        InboxHarness h(m_sim);
        h.show();
        QVERIFY(h.settle());
        testing::ScreenThemes themes;
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(load(harness, themes, h));
        QVERIFY(harness.findVisibleInWindow("native-notifications-messages"));
        QVERIFY(harness.tap("native-inbox-filter-unread"));
        QVERIFY(h.settle());
        QVERIFY(h.screen->unreadOnly());
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow("native-notifications-messages"); }, 3000));
        QCOMPARE(textOf(harness, "native-inbox-feed-heading"), QStringLiteral("Unread asset alerts"));
        QVERIFY(harness.findVisibleInWindow("native-inbox-filter-unread")->property("checked").toBool());
        QVERIFY(!harness.findVisibleInWindow("native-inbox-filter-all")->property("checked").toBool());
        for (const NativeInboxItem& item : h.screen->loadedItems().items())
            QVERIFY(!item.read);
        QVERIFY(harness.tap("native-inbox-filter-all"));
        QVERIFY(h.settle());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-notifications-messages") != nullptr; }, 3000));
        QCOMPARE(textOf(harness, "native-inbox-feed-heading"), QStringLiteral("Asset alerts"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // A feed that failed says so with Retry; Retry loads it.
    void aFailedFeedOffersRetry()
    {
        InboxHarness h(m_sim);
        m_sim.control().failEndpoint(testing::inboxPath, 500);
        h.show();
        QVERIFY(h.settle());
        testing::ScreenThemes themes;
        QmlHarness harness(QSize(700, 900));
        QVERIFY(load(harness, themes, h));
        QCOMPARE(textOf(harness, "native-inbox-failure-text"), h.screen->error());
        QVERIFY(!h.screen->error().isEmpty());
        QVERIFY(!harness.findVisibleInWindow("native-inbox-empty"));
        QVERIFY(harness.tap("native-inbox-failure-retry"));
        QVERIFY(waitUntil([&] { return !h.screen->loadedItems().isEmpty(); }, 10000));
        QVERIFY(h.settle());
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow("native-inbox-failure-text"); }, 3000));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

private:
    // Gives the newest alert of the planner's inbox `body`; its id.
    QString markFirstItem(const QString& body)
    {
        const int user = m_sim.account(QStringLiteral("planner")).websiteUserId;
        QString id;
        m_sim.control().run([&](sim::PlatformSimulator& s) {
            QList<sim::HubInboxItem>& items = s.nativeHub().inbox(*s.accounts().byId(user), s.fleet(), s.clock().nowMs());
            items.first().body = body;
            id = QString::number(items.first().id);
        });
        return id;
    }
    static bool load(QmlHarness& harness, const testing::ScreenThemes& themes, InboxHarness& h)
    {
        themes.apply(QStringLiteral("light"));
        if (!harness.loadInline(inboxPageQml, {{"screenState", QVariant::fromValue<QObject*>(h.screen.get())}}))
            return false;
        if (!themes.host(harness))
            return false;
        auto* root = qobject_cast<QQuickItem*>(harness.root());
        root->setSize(harness.window()->size());
        QObject::connect(harness.window(), &QWindow::widthChanged, root, [root](int w) { root->setWidth(w); });
        QObject::connect(harness.window(), &QWindow::heightChanged, root, [root](int h) { root->setHeight(h); });
        return harness.waitForFrame();
    }
    // The two named shots, then one per width in each theme for a person to look at.
    static void shot(QmlHarness& harness, const testing::ScreenThemes& themes, const QString& name)
    {
        for (const QString theme : {QStringLiteral("light"), QStringLiteral("dark")}) {
            themes.apply(theme);
            if (harness.waitForFrame())
                harness.saveScreenshot(name + "-" + theme);
        }
        themes.saveScreenshots(harness, name);
        themes.apply(QStringLiteral("light"));
        harness.waitForFrame();
    }
};

std::unique_ptr<QObject> makeNativeInboxViewsTest()
{
    return std::make_unique<NativeInboxViewsTest>();
}

} // namespace vantorel

#include "test_native_inbox_views.moc"
