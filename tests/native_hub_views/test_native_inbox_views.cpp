// The inbox page over a screen of a demo account on the simulator, offscreen: the platform's
// texts as they came, the summary's sections, selection mode, the client picker, a failed feed,
// and the screen check at every width in every theme.
#include "native_hub_views_tests.h"

#include "../native_inbox/inbox_harness.h"
#include "hub_page_host.h"
#include "hub_views_screens.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include "config.h"
#include "native_hub/native_hub_active_flag.h"
#include "sim/native_hub_ledger.h"
#include "sim/platform_simulator.h"
#include "sim/sim_control.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QTest>

// Shows the inbox page over a screen object that loads from the platform simulator, then finds,
// reads and taps items by their object names. One simulator serves the whole class, so init()
// clears its faults and replaces its hub ledger before each test; a test that needs other data or
// a fault sets it before the first load. ShownInbox loads the screen, waits for it to settle and
// only then hosts the page. Taps start work that ends later, so tests wait for the visible result
// or settle the screen before they compare.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_NativeHub();

namespace vantorel {

using testing::InboxHarness;
using testing::QmlHarness;
using testing::waitUntil;

namespace {

// The page is bound through a typed property whose name must match the "screenState" key passed
// when it is hosted.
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
    // Ids start at 1, so the first row of a service section is found as
    // "native-notification-service-1". The count is given apart from the rows: section("service",
    // 12, 5) claims twelve items but carries five.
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

// The page's own network trusting the simulator, as the app's does the platform: a picture the
// page asked for would reach the simulator and be counted there.
class TrustingNetworkFactory final : public QQmlNetworkAccessManagerFactory
{
    // The page's requests are made inside the QML engine, out of the test's reach, so the TLS
    // settings are put on each one at the single point where a manager creates them.
    class Network final : public QNetworkAccessManager
    {
    public:
        explicit Network(QSslConfiguration tls)
            : m_tls(std::move(tls))
        { }

    protected:
        QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
        {
            // The request arrives const, so a copy takes the TLS settings and keeps its URL and
            // headers.
            QNetworkRequest trusted(request);
            trusted.setSslConfiguration(m_tls);
            return QNetworkAccessManager::createRequest(op, trusted, data);
        }

    private:
        QSslConfiguration m_tls;
    };

public:
    explicit TrustingNetworkFactory(QSslConfiguration tls)
        : m_tls(std::move(tls))
    { }
    // QML may ask for managers from more than one thread. This only reads m_tls, which does not
    // change after construction, so no lock is needed.
    QNetworkAccessManager* create(QObject* parent) override
    {
        auto* network = new Network(m_tls);
        // The parent the engine passes in owns the manager and deletes it; the factory keeps no
        // pointer to it.
        network->setParent(parent);
        return network;
    }

private:
    QSslConfiguration m_tls;
};

// The inbox screen of the planner shown on the page in a theme host, once its first load settled.
struct ShownInbox
{
    // The order of these members matters twice. The harness comes last and is destroyed first, so
    // the page goes before the screen it is bound to. The tests also unpack the struct as [h,
    // themes, harness], which follows this order and needs exactly these three members.
    InboxHarness h;
    testing::ScreenThemes themes;
    QmlHarness harness;

    ShownInbox(testing::SimulatorFixture& sim, QSize size)
        : h(sim)
        , harness(size)
    { }
    // Settles the screen before the page exists, so the page starts on loaded data. Settled means
    // the work has ended, not that it succeeded: the failed feed test gets true here as well. A
    // false from any step skips the later ones.
    bool open()
    {
        h.show();
        return h.settle() && themes.ready()
            && testing::hostHubPage(harness, themes, inboxPageQml,
                                    {{"screenState", QVariant::fromValue<QObject*>(h.screen.get())}});
    }
};

} // namespace

class NativeInboxViewsTest : public QObject
{
    Q_OBJECT
    testing::SimulatorFixture m_sim;

public:
    NativeInboxViewsTest() { m_sim.useAsAppPlatform(); }
    // Leaves both overrides without a value, so test classes that run later in the same binary do
    // not keep the address of a simulator that ends with this object.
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
        // A fresh ledger undoes what an earlier test changed, such as alerts marked read or
        // acknowledged, a rewritten body or unacknowledgeServed switched off. Without it the
        // results would depend on the order of the tests.
        m_sim.control().run([](sim::PlatformSimulator& s) { s.nativeHub() = sim::NativeHubLedger(); });
    }

    // A body holding markup shows its characters; the summary's sections read their counts.
    void theFeedShowsThePlatformsTextAsItCame()
    {
        // The picture would come from the platform itself, where the test counts what is asked.
        const QString picture = QStringLiteral("/native-hub/inbox-picture.png");
        // The body mixes three traps for a rich text label: a picture, a bold tag and an entity.
        // Shown rightly, "&amp;" stays five characters and does not become "&".
        const QString body = "<img src=\"" + m_sim.origin() + picture + "\"> Tyre <b>low</b> &amp; hot";
        // Must come before open(), since the first load is what brings the body to the page.
        const QString first = markFirstItem(body);
        // Declared before the shown inbox, so it is destroyed after the engine that holds a bare
        // pointer to it. That covers an early return from a failed check, which skips the reset at
        // the end of the test.
        TrustingNetworkFactory network(m_sim.sslConfiguration());
        ShownInbox shown(m_sim, QSize(1100, 900));
        // Set before open() loads the page, so that the page's requests go through the trusting
        // manager from the start. A picture refused over TLS would not be counted, and the zero
        // below would prove nothing.
        shown.harness.engine().setNetworkAccessManagerFactory(&network);
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-body-" + first) != nullptr; }, 5000));

        QQuickItem* bodyText = harness.findVisibleInWindow("native-inbox-body-" + first);
        QCOMPARE(bodyText->property("text").toString(), body);
        QCOMPARE(bodyText->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(testing::hubViewsText(harness, "macos-app-bar-title"), QStringLiteral("Notifications · My account"));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-feed-heading"), QStringLiteral("Asset alerts"));

        // The three counts are what a fresh ledger holds for this account; the single issue also
        // covers the singular "1 item".
        QCOMPARE(testing::hubViewsText(harness, "native-notifications-messages-count"), QStringLiteral("3 items"));
        QCOMPARE(testing::hubViewsText(harness, "native-notifications-issues-count"), QStringLiteral("1 item"));
        QCOMPARE(testing::hubViewsText(harness, "native-notifications-service-count"), QStringLiteral("12 items"));
        // Collapsed, a section shows no rows; opened, its first ones and how many it holds.
        QVERIFY(!harness.findVisibleInWindow("native-notification-service-5200"));
        QVERIFY(harness.tap("native-notifications-service-tile"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-notifications-service-showing") != nullptr; }, 3000));
        // The tile counts all twelve items while the opened section shows eight, so the line has
        // to take its two numbers from different places.
        QCOMPARE(testing::hubViewsText(harness, "native-notifications-service-showing"), QStringLiteral("Showing 8 of 12"));
        QCOMPARE(testing::hubViewsText(harness, "native-notifications-open-service").isEmpty(), false);

        const QStringList found = testing::hubViewsShotsAndCheck(harness, themes, "hub-inbox", "Inbox");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
        // Drawn in every theme and width, the body asked the platform for no picture.
        QCOMPARE(m_sim.control().requestCount(picture), 0);

        // A row opens what it names; tall enough that the row is on screen to be pressed.
        harness.resizeWindow(QSize(1100, 1800));
        // The tap aims at where the row is drawn, so the new height has to be laid out in a frame
        // first.
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("native-notification-service-5200"));
        // The harness records what the screen was asked to open, so this shows that one tap led to
        // exactly one selection.
        QCOMPARE(h.selections.size(), 1);
        QCOMPARE(h.selections.first().title, QStringLiteral("Service due 1"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
        harness.engine().setNetworkAccessManagerFactory(nullptr);
    }

    // Only sections that hold items show; a lone one opens by itself when asked to.
    void theSectionsListReadsItsCounts_data()
    {
        QTest::addColumn<QVariantList>("sections");
        QTest::addColumn<bool>("expandSingle");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("showing");

        // Two empty sections around a full one: the service card must still count as the only one,
        // because sections without items are left out before "single" is decided.
        const QVariantList zeroTwoZero{section("messages", 0, 0), section("service", 2, 2), section("issues", 0, 0)};
        QTest::newRow("0, 2, 0 collapsed") << zeroTwoZero << false << QStringList{"service"} << "2 items" << QString();
        // Nothing is expected in the showing column because both items are among the rows; the
        // line appears only when rows are left out, as in "5 of 12".
        QTest::newRow("0, 2, 0 opened alone") << zeroTwoZero << true << QStringList{"service"} << "2 items" << QString();
        QTest::newRow("one item") << QVariantList{section("inductions", 1, 1)} << true << QStringList{"inductions"}
                                  << "1 item" << QString();
        QTest::newRow("5 of 12") << QVariantList{section("service", 12, 5)} << true << QStringList{"service"}
                                 << "12 items" << "Showing 5 of 12";
        // The expected count is that of the first card, here messages with 3.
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
        // This test needs no screen and no simulator: the sections component gets its list
        // straight from the two properties, so each row fixes exactly what it is given.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.NativeHub\n"
                                   "Item { property var given\n property bool single\n"
                                   "NativeNotificationSections { width: parent.width; sections: parent.given;"
                                   " expandSingle: parent.single } }",
                                   {{"given", sections}, {"single", expandSingle}}));
        QVERIFY(harness.waitForFrame());
        // Goes through all five kinds, not just the expected cards, so a card that should have
        // stayed away fails the test too.
        for (const QString& kind : {QStringLiteral("messages"), QStringLiteral("service"), QStringLiteral("inductions"),
                                    QStringLiteral("issues"), QStringLiteral("other")})
            QCOMPARE(harness.findVisibleInWindow("native-notifications-" + kind) != nullptr, cards.contains(kind));
        QCOMPARE(testing::hubViewsText(harness, "native-notifications-" + cards.first() + "-count"), count);
        // "0, 2, 0 opened alone" gives true, as one card is left and opening is asked for; "two
        // never open alone" gives false, as two cards are left although opening is asked for.
        const bool open = expandSingle && cards.size() == 1;
        // The first row stands for the whole section: it is visible only while the section is
        // open. Rows use the prefix "native-notification-", cards "native-notifications-".
        QCOMPARE(harness.findVisibleInWindow("native-notification-" + cards.first() + "-1") != nullptr, open);
        QCOMPARE(harness.findVisibleInWindow("native-notifications-" + cards.first() + "-showing") != nullptr,
                 !showing.isEmpty());
        if (!showing.isEmpty())
            QCOMPARE(testing::hubViewsText(harness, "native-notifications-" + cards.first() + "-showing"), showing);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // Selection mode counts the loaded alerts and what is ticked, by box or by the card.
    void selectionModeCountsTheLoadedAlerts()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QVERIFY(harness.tap("native-inbox-select"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-selection") != nullptr; }, 3000));
        QCOMPARE(harness.findVisibleInWindow("native-inbox-select")->property("text").toString(),
                 QStringLiteral("Done selecting"));
        // The summary steps aside while selecting.
        QVERIFY(!harness.findVisibleInWindow("native-notifications-messages"));

        // Three alerts are needed: the first is ticked by its box, the second by a tap on its
        // title, and the third stays unticked for comparison.
        const QStringList ids = h.ids();
        QVERIFY(ids.size() >= 3);
        QVERIFY(harness.tap("native-inbox-tick-" + ids.at(0)));
        QVERIFY(harness.tap("native-inbox-title-" + ids.at(1)));
        QVERIFY(waitUntil([&] { return h.screen->selectedCount() == 2; }, 3000));
        // Read from the screen, not written as a number, so the check is about the wording and the
        // agreement of page and screen, whatever the demo data holds.
        const int acknowledged = h.screen->loadedItems().acknowledgedCount();
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-selection-loaded"),
                 QStringLiteral("%1 loaded asset alerts · %2 acknowledged").arg(ids.size()).arg(acknowledged));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-selection-selected"), QStringLiteral("2 selected"));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-select-all"), QStringLiteral("Select all %1 loaded alerts").arg(ids.size()));
        QVERIFY(harness.findVisibleInWindow("native-inbox-acknowledge-selected")->isEnabled());
        // This is the alert whose title was tapped: its box must follow a tap on the card.
        QVERIFY(harness.findVisibleInWindow("native-inbox-tick-" + ids.at(1))->property("checked").toBool());
        QVERIFY(!harness.findVisibleInWindow("native-inbox-tick-" + ids.at(2))->property("checked").toBool());
        // A card's own buttons wait while selecting.
        QVERIFY(!harness.findVisibleInWindow("native-inbox-options-" + ids.at(2))->isEnabled());

        const QStringList found = testing::hubViewsShotsAndCheck(harness, themes, "hub-inbox-selection", "Inbox selection");
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        QVERIFY(harness.tap("native-inbox-clear-selection"));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-selection-selected"), QStringLiteral("0 selected"));
        // With nothing ticked there is nothing to acknowledge, so the button has to go back to
        // disabled.
        QVERIFY(!harness.findVisibleInWindow("native-inbox-acknowledge-selected")->isEnabled());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // The picker lists "All clients" first with its mark, then the account's clients; a pick
    // narrows the inbox and carries the mark next time.
    void thePickerListsTheClients()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        // If the filter is not supported, the failure prints the screen's own notice as the
        // reason.
        QVERIFY2(h.screen->clientFilterSupported(), qPrintable(h.screen->clientNotice()));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-client-filter-name"), QStringLiteral("All clients"));
        QVERIFY(harness.tap("native-inbox-client-filter"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-client-all") != nullptr; }, 3000));

        QCOMPARE(testing::hubViewsText(harness, "native-client-picker-title"), QStringLiteral("Filter notifications"));
        QVERIFY(harness.findVisibleInWindow("native-client-all-check"));
        const QVariantList clients = h.screen->clientPicker()->clientRows();
        QVERIFY(!clients.isEmpty());
        // Each client must have a row and none may carry the mark, since "All clients" holds it
        // until a pick is made.
        for (const QVariant& client : clients) {
            const QString id = client.toMap().value("id").toString();
            QVERIFY2(harness.findVisibleInWindow("native-client-" + id), qPrintable(id));
            QVERIFY(!harness.findVisibleInWindow("native-client-" + id + "-check"));
        }
        QVERIFY(!harness.findVisibleInWindow("native-client-none"));

        // The inbox under the dialog is dimmed by the dialog's modal shade on purpose.
        const QStringList found = testing::hubViewsShotsAndCheck(
            harness, themes, "hub-client-picker", "Client picker",
            {"native-inbox-app-bar", "native-inbox-toolbar", "native-inbox-feed"});
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));

        // Comes from the list copied before the shots, so the id and name stay at hand after the
        // dialog has closed.
        const QVariantMap chosen = clients.first().toMap();
        QVERIFY(harness.tap("native-client-" + chosen.value("id").toString()));
        // The dialog closes first and the narrowed load ends later, so both are awaited before the
        // toolbar is read.
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow("native-client-all"); }, 3000));
        QVERIFY(h.settle());
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-client-filter-name"), chosen.value("name").toString());
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-client-scope"), QStringLiteral("Platform issues apply to all clients."));

        // The picker is opened a second time to see that the mark moved: gone from "All clients",
        // present on the chosen client.
        QVERIFY(harness.tap("native-inbox-client-filter"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-client-all") != nullptr; }, 3000));
        QVERIFY(!harness.findVisibleInWindow("native-client-all-check"));
        QVERIFY(harness.findVisibleInWindow("native-client-" + chosen.value("id").toString() + "-check"));
        // Cancelling must leave the filter alone, so the name is compared with the chosen client
        // again once the dialog is gone.
        QVERIFY(harness.tap("native-client-cancel"));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow("native-client-all"); }, 3000));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-client-filter-name"), chosen.value("name").toString());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // "Unread" narrows the feed and sets the summary aside; "All" brings it back.
    void unreadSetsTheSummaryAside()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QVERIFY(harness.findVisibleInWindow("native-notifications-messages"));
        QVERIFY(harness.tap("native-inbox-filter-unread"));
        // The filter loads the feed anew; reading the items before that has settled could still
        // find the old, mixed feed.
        QVERIFY(h.settle());
        QVERIFY(h.screen->unreadOnly());
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow("native-notifications-messages"); }, 3000));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-feed-heading"), QStringLiteral("Unread asset alerts"));
        // Both buttons are checked, because a filter that shows two choices as pressed would pass
        // a check of one.
        QVERIFY(harness.findVisibleInWindow("native-inbox-filter-unread")->property("checked").toBool());
        QVERIFY(!harness.findVisibleInWindow("native-inbox-filter-all")->property("checked").toBool());
        for (const NativeInboxItem& item : h.screen->loadedItems().items())
            QVERIFY(!item.read);
        QVERIFY(harness.tap("native-inbox-filter-all"));
        QVERIFY(h.settle());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-notifications-messages") != nullptr; }, 3000));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-feed-heading"), QStringLiteral("Asset alerts"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // The options menu offers what the alert allows: "Mark read" while unread, "Mark unread" once
    // read, "Edit notification" only with an edit action; a choice reaches the platform.
    void theOptionsMenuOffersWhatTheAlertAllows_data()
    {
        // Each row names a kind of alert to look for among those loaded, not a state to set up.
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("editable");
        QTest::newRow("unread") << false << false;
        QTest::newRow("read") << true << false;
        QTest::newRow("unread with an editor") << false << true;
    }
    void theOptionsMenuOffersWhatTheAlertAllows()
    {
        QFETCH(bool, read);
        QFETCH(bool, editable);
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        // The first loaded alert of the wanted kind, scrolled to the top of the feed.
        QString id;
        // Both properties have to match, so the "unread" row skips an unread alert that can be
        // edited: its menu would have one more entry than expected.
        for (const NativeInboxItem& item : h.screen->loadedItems().items())
            if (item.read == read && item.editAction.has_value() == editable) {
                id = item.id;
                break;
            }
        QVERIFY2(!id.isEmpty(), "no such alert loaded");
        QQuickItem* feed = harness.findVisibleInWindow("native-inbox-feed");
        // A card well down the feed may have no item until the view reaches it, so the feed is
        // moved there first and the options button awaited afterwards.
        QVERIFY(QMetaObject::invokeMethod(feed, "positionViewAtIndex", Q_ARG(int, h.screen->loadedItems().indexOf(id)),
                                          Q_ARG(int, 0)));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-options-" + id) != nullptr; }, 3000));
        QVERIFY(harness.tap("native-inbox-options-" + id));
        QObject* menu = harness.openedPopup("native-inbox-options-menu-" + id);
        QVERIFY(menu);
        const QStringList offered = QmlHarness::shownTexts(menu);
        QStringList expected;
        if (editable)
            expected.append(QStringLiteral("Edit notification"));
        // The order counts as well as the texts. An unread alert with an editor expects "Edit
        // notification", "Mark read", "Snooze for 1 hour"; a read one without expects "Mark
        // unread", "Snooze for 1 hour".
        expected << (read ? QStringLiteral("Mark unread") : QStringLiteral("Mark read")) << QStringLiteral("Snooze for 1 hour");
        QCOMPARE(offered, expected);

        // The mark entry comes second when the edit entry is there and first otherwise, hence
        // index 1 or 0.
        QQuickItem* mark = QmlHarness::shownTextItem(menu, expected.at(editable ? 1 : 0));
        QVERIFY(mark);
        // The entry is found by its text, so it is clicked at its centre, converted to window
        // coordinates, instead of being tapped by name.
        const QPointF centre = mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        // Looks the alert up again at each try, because the loaded list may change while the
        // request is under way and a kept pointer could then be stale.
        QVERIFY(waitUntil([&] {
            const NativeInboxItem* now = h.screen->loadedItems().find(id);
            return now && now->read != read;
        }, 10000));
        QVERIFY(h.settle());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // A section opened above the feed grows the part above the cards: a reader at the top stays
    // at the top, and a reader scrolled part way down keeps the tile they pressed where it was.
    // A card's options menu is drawn in the theme of the card it opens from, readable in each.
    void theOptionsMenuTakesTheTheme()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        // On an empty list value(0) gives a default item with an empty id, so the next check fails
        // cleanly where first() would not be allowed.
        const QString id = h.screen->loadedItems().items().value(0).id;
        QVERIFY(!id.isEmpty());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-options-" + id) != nullptr; }, 3000));
        QVERIFY(harness.tap("native-inbox-options-" + id));
        QObject* menu = harness.openedPopup("native-inbox-options-menu-" + id);
        QVERIFY(menu);
        const auto* content = menu->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        // The menu stays open while the themes change, so this also covers a menu that has to
        // recolour itself, not just one that opens in the right colours.
        for (const QString& theme : testing::ScreenThemes::all()) {
            themes.apply(theme);
            QVERIFY(harness.waitForFrame());
            const QStringList found =
                testing::ScreenCheck(harness.window(), {QStringLiteral("inbox options menu"), {}, {}, {}})
                    .findings(theme);
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
            // The menu's ground, right of its shortest line: dark in the dark theme, as its card is.
            const QRectF box = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
            // Samples one pixel six in from the right edge at half height: with the edge at 400, x
            // is 394. That keeps clear of the border and of the text on the left.
            const QColor ground = harness.grab().pixelColor(QPoint(int(box.right()) - 6, int(box.center().y())));
            // The bounds are kept wide, below 0.3 or above 0.8, to tell a dark ground from a light
            // one without fixing its exact colour. Another theme is held only to the screen
            // check's findings.
            if (theme == QLatin1String("dark"))
                QVERIFY2(ground.lightnessF() < 0.3, qPrintable(ground.name()));
            else if (theme == QLatin1String("light"))
                QVERIFY2(ground.lightnessF() > 0.8, qPrintable(ground.name()));
        }
        QVERIFY(harness.closePopup(menu));
    }

    // The two rows lead to different promises: at 0 the feed must still be at its beginning after
    // the section opens, at 60 the pressed tile must not move.
    void openingASectionKeepsTheReadersPlace_data()
    {
        QTest::addColumn<qreal>("scrolled");
        QTest::newRow("at the top") << qreal(0);
        QTest::newRow("part way down the sections") << qreal(60);
    }
    void openingASectionKeepsTheReadersPlace()
    {
        QFETCH(qreal, scrolled);
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QQuickItem* feed = harness.findVisibleInWindow("native-inbox-feed");
        QVERIFY(feed);
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-notifications-service-tile") != nullptr; }, 5000));
        QVERIFY(harness.waitForFrame());
        // The content of a view need not begin at zero, since a header can give it a negative
        // origin. With an origin of -600, a scroll of 60 means contentY -540; setting contentY to
        // 60 would land far down the cards.
        const qreal origin = feed->property("originY").toReal();
        feed->setProperty("contentY", origin + scrolled);
        QVERIFY(harness.waitForFrame());
        QQuickItem* tile = harness.findVisibleInWindow("native-notifications-service-tile");
        QVERIFY(tile);
        // Measured in the window, not in the content: the content may shift, but the tile has to
        // stay under the reader's finger.
        const qreal before = tile->mapToScene(QPointF(0, 0)).y();
        // The feed was just moved by hand, so the tap waits until the tile has stopped.
        QVERIFY(harness.tapWhenStill("native-notifications-service-tile"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-notifications-service-showing") != nullptr; }, 3000));
        QVERIFY(harness.waitForFrame());
        if (scrolled == 0)
            QVERIFY(feed->property("atYBeginning").toBool());
        else
            QCOMPARE(qRound(tile->mapToScene(QPointF(0, 0)).y()), qRound(before));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // The feed gives the cards it scrolled away, and those of a feed loaded again, to other
    // alerts: each then shows its new alert and acts for it, never for the one it showed before.
    void aCardGivenAnotherAlertActsForIt()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QQuickItem* feed = harness.findVisibleInWindow("native-inbox-feed");
        QVERIFY(feed);
        // The second alert, not the first: the view keeps its current card, which is the first,
        // and that one would never be set aside.
        const QString away = h.ids().at(1);
        // Opening and closing the menu once makes sure this card has used its menu for this alert
        // before the card is given to another one.
        QVERIFY(harness.tap("native-inbox-options-" + away));
        QObject* menu = harness.openedPopup("native-inbox-options-menu-" + away);
        QVERIFY(menu && harness.closePopup(menu));

        // Collects the cards whose shown title is not that of their alert. Alerts without a
        // visible card give an empty text and are passed over, so this can run at any scroll
        // position.
        const auto shownAsLoaded = [&] {
            QStringList wrong;
            for (const NativeInboxItem& item : h.screen->loadedItems().items()) {
                const QString title = testing::hubViewsText(harness, "native-inbox-title-" + item.id);
                if (!title.isEmpty() && title != item.title)
                    wrong.append(item.id + ": " + title);
            }
            return wrong;
        };
        // Flips an alert's read state through its own menu and tells whether that very alert
        // changed, which a menu still tied to an earlier alert would fail. It returns a bool
        // because QVERIFY leaves its function with a bare return, which does not fit a lambda with
        // a result; the caller does the verifying.
        const auto markFromItsMenu = [&](const QString& id) {
            if (!waitUntil([&] { return harness.findVisibleInWindow("native-inbox-options-" + id) != nullptr; }, 3000)
                || !harness.tapWhenStill("native-inbox-options-" + id))
                return false;
            QObject* opened = harness.openedPopup("native-inbox-options-menu-" + id);
            const NativeInboxItem* before = h.screen->loadedItems().find(id);
            if (!opened || !before)
                return false;
            // Copied before the click, as the change may alter or replace the item that `before`
            // points to.
            const bool wasRead = before->read;
            QQuickItem* mark = QmlHarness::shownTextItem(opened, wasRead ? "Mark unread" : "Mark read");
            if (!mark)
                return false;
            QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                              mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2)).toPoint());
            return waitUntil([&] {
                const NativeInboxItem* now = h.screen->loadedItems().find(id);
                return now && now->read != wasRead;
            }, 10000) && h.settle();
        };

        QVERIFY(QMetaObject::invokeMethod(feed, "positionViewAtEnd"));
        QVERIFY(harness.waitForFrame());
        // Read after the scroll, so it names the alert at the end of the feed as it is loaded now.
        const QString last = h.ids().last();
        QVERIFY(harness.findVisibleInWindow("native-inbox-item-" + last));
        // The list keeps its current card, the first; the others scrolled away are set aside.
        QVERIFY(!harness.findVisibleInWindow("native-inbox-item-" + away));
        QStringList wrong = shownAsLoaded();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        QVERIFY(markFromItsMenu(last));

        // Loaded again, the feed starts a new generation of cards.
        const qint64 epoch = h.screen->cardEpoch();
        // The refresh comes after the epoch was noted; an unchanged number afterwards would mean
        // the cards were not renewed.
        h.screen->refresh();
        QVERIFY(h.settle());
        QVERIFY(h.screen->cardEpoch() != epoch);
        QVERIFY(QMetaObject::invokeMethod(feed, "positionViewAtBeginning"));
        QVERIFY(harness.waitForFrame());
        wrong = shownAsLoaded();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        // The ids are read again here, since the order comes from the new load.
        QVERIFY(markFromItsMenu(h.ids().first()));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // A platform that does not take "unacknowledge" loses its toggle on acknowledged alerts and
    // says why above the feed.
    void withoutUnacknowledgeTheToggleGoes()
    {
        // Set before open(), so that the first load already finds a platform without this
        // operation. The next init() replaces the ledger and so brings it back.
        m_sim.control().run([](sim::PlatformSimulator& s) { s.nativeHub().unacknowledgeServed = false; });
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QVERIFY(!h.screen->offersUnacknowledge());
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-unacknowledge-notice"),
                 QStringLiteral("Unacknowledge needs a server update."));
        // Counts the cards really looked at: alerts off screen are skipped, and a loop that
        // skipped them all would otherwise pass.
        int checked = 0;
        for (const NativeInboxItem& item : h.screen->loadedItems().items()) {
            if (!harness.findVisibleInWindow("native-inbox-options-" + item.id))
                continue;
            ++checked;
            QQuickItem* toggle = harness.findVisibleInWindow("native-inbox-acknowledge-" + item.id);
            // The toggle is there for an alert still to be acknowledged and gone for one already
            // done, as the only thing it could offer there is the missing operation.
            QCOMPARE(toggle != nullptr, !item.acknowledged);
            if (toggle)
                QCOMPARE(toggle->property("text").toString(), QStringLiteral("Acknowledge"));
        }
        QVERIFY(checked > 0);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // What stops a push test is said under the toolbar, and the test button waits.
    void thePushTestSaysWhatStopsIt()
    {
        const QString reason = QStringLiteral("Open Device alerts to finish setup before testing.");
        // Built by hand instead of through ShownInbox, because the blocker has to be among the
        // inputs before the screen is made.
        InboxHarness h(m_sim);
        NativeInboxInputs inputs = h.inputs();
        // Captures the text by value, so the blocker can be asked at any time and gives the same
        // reason.
        inputs.testPushBlocker = [reason] { return std::optional<QString>(reason); };
        h.screen = std::make_unique<NativeInboxScreen>(h.client.clock, std::move(inputs));
        h.screen->show();
        QVERIFY(h.settle());
        testing::ScreenThemes themes;
        QmlHarness harness(QSize(700, 900));
        QVERIFY(testing::hostHubPage(harness, themes, inboxPageQml,
                                     {{"screenState", QVariant::fromValue<QObject*>(h.screen.get())}}));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-test-guide"), reason);
        QVERIFY(!harness.findVisibleInWindow("native-inbox-test-push")->isEnabled());
        // The way to finish the set-up has to stay open while the test button is blocked.
        QVERIFY(harness.tap("native-inbox-device-alerts"));
        QCOMPARE(h.deviceAlertOpenings, 1);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // Tapping an alert that has statistics opens them for the inbox's client; one without does nothing.
    void tappingAnAlertOpensItsStatistics()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QStringList opened;
        // Set before open() shows the screen. It only notes the client's name and returns no
        // selection, so nothing further opens.
        shown.h.openStatistics = [&opened](NativeInboxStatisticsRequest request,
                                           NativeHubActiveFlag*) -> QCoro::Task<std::optional<NativeHubSelection>> {
            opened.append(request.clientName);
            co_return std::nullopt;
        };
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        // The alert without statistics goes first, while the list of openings is still empty; the
        // second pass then expects exactly one entry. In the other order the first opening would
        // hide whether the second tap did nothing.
        for (const bool withStatistics : {false, true}) {
            QString id;
            for (const NativeInboxItem& item : h.screen->loadedItems().items())
                if (item.statisticsAction.has_value() == withStatistics) {
                    id = item.id;
                    break;
                }
            QVERIFY(!id.isEmpty());
            QQuickItem* feed = harness.findVisibleInWindow("native-inbox-feed");
            QVERIFY(QMetaObject::invokeMethod(feed, "positionViewAtIndex",
                                              Q_ARG(int, h.screen->loadedItems().indexOf(id)), Q_ARG(int, 0)));
            QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-title-" + id) != nullptr; }, 3000));
            QVERIFY(harness.tap("native-inbox-title-" + id));
            // Settling matters most when nothing should happen: an opening that came late would
            // otherwise be missed.
            QVERIFY(h.settle());
            QCOMPARE(opened, withStatistics ? QStringList{QStringLiteral("All clients")} : QStringList());
        }
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // "Load more" under the last card adds the next page below the loaded ones.
    void loadMoreAddsTheNextPage()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        const QStringList first = h.ids();
        // Without a further page the button would not be offered, so this tells missing demo data
        // from a missing button.
        QVERIFY(h.screen->hasMore());
        QQuickItem* feed = harness.findVisibleInWindow("native-inbox-feed");
        QVERIFY(QMetaObject::invokeMethod(feed, "positionViewAtEnd"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-load-more") != nullptr; }, 3000));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-load-more"), QStringLiteral("Load more"));
        QVERIFY(harness.tap("native-inbox-load-more"));
        QVERIFY(waitUntil([&] { return h.screen->loadedItems().size() > first.size(); }, 10000));
        QVERIFY(h.settle());
        // The earlier alerts must keep their order and stay in front. With three loaded before and
        // five after, the first three of the five have to be the same ids.
        QCOMPARE(h.ids().mid(0, first.size()), first);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // Pulling the feed down past its top and letting go loads it again.
    void pullingTheFeedDownRefreshesIt()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        // Counts the requests so far, because the feed has already been loaded once and only a
        // further request shows a refresh.
        const int loads = h.sent(testing::inboxPath);
        QQuickItem* feed = harness.findVisibleInWindow("native-inbox-feed");
        const QPoint start = feed->mapToScene(QPointF(feed->width() / 2, 80)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, start);
        // Twenty moves of 15 pixels make the 300 at which the button is released. The pull is
        // spread over steps with a short delay, as a view takes up a drag only after some movement
        // and a single jump is not a pull.
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(harness.window(), start + QPoint(0, step * 15), 10);
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, start + QPoint(0, 300), 10);
        QVERIFY(waitUntil([&] { return h.sent(testing::inboxPath) > loads; }, 5000));
        QVERIFY(h.settle());
        QVERIFY(!h.screen->loadedItems().isEmpty());
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // Acknowledging a selection says how it went in its status line, and the ticks it confirmed go.
    void acknowledgingASelectionSaysHowItWent()
    {
        // Taller than in the other tests, so that the first four cards and their boxes are on
        // screen to be tapped.
        ShownInbox shown(m_sim, QSize(1100, 1600));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QVERIFY(harness.tap("native-inbox-select"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-selection") != nullptr; }, 3000));
        QVERIFY(!harness.findVisibleInWindow("native-inbox-bulk-status"));
        // Two alerts not yet acknowledged, among the first on screen.
        QStringList ids;
        // Takes at most two from the first four alerts, passing over those already acknowledged;
        // the size check after it stops the test if there are fewer than two.
        for (const NativeInboxItem& item : h.screen->loadedItems().items().mid(0, 4))
            if (!item.acknowledged && ids.size() < 2)
                ids.append(item.id);
        QCOMPARE(ids.size(), 2);
        QVERIFY(harness.tap("native-inbox-tick-" + ids.at(0)));
        QVERIFY(harness.tap("native-inbox-tick-" + ids.at(1)));
        QVERIFY(waitUntil([&] { return h.screen->selectedCount() == 2; }, 3000));
        QVERIFY(harness.tap("native-inbox-acknowledge-selected"));
        // The status line was checked to be absent before, so its appearance belongs to this run.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow("native-inbox-bulk-status") != nullptr; }, 10000));
        QVERIFY(h.settle());
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-bulk-status"),
                 QStringLiteral("Acknowledged 2 selected notifications."));
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-selection-selected"), QStringLiteral("0 selected"));
        // Looks beyond the wording: the alerts themselves must be acknowledged in the loaded feed,
        // not only counted in the sentence.
        QVERIFY(h.screen->loadedItems().find(ids.at(0))->acknowledged);
        QVERIFY(h.screen->loadedItems().find(ids.at(1))->acknowledged);
        QVERIFY(!harness.findVisibleInWindow("native-inbox-bulk-progress"));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // The keyboard reaches the bar's, the toolbar's, the sections' and the cards' controls, and
    // Space presses the one it is on.
    void theKeyboardReachesTheControls()
    {
        ShownInbox shown(m_sim, QSize(1100, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QQuickWindow* window = harness.window();
        // Keys move the focus only in an active window, so activation is asked for and awaited
        // before the first Tab.
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QStringList reached;
        // Notes the name of each stop over forty presses. Only whether a name occurs is compared,
        // so further stops, or coming round to the start again, do no harm.
        for (int n = 0; n < 40; ++n) {
            QTest::keyClick(window, Qt::Key_Tab);
            if (QQuickItem* focused = window->activeFocusItem())
                reached.append(focused->objectName());
        }
        // A card is a stop of its own when a tap on it opens something: its statistics.
        QString firstCard;
        // Takes the first alert that has statistics; the empty check keeps later ones from
        // replacing it.
        for (const NativeInboxItem& item : h.screen->loadedItems().items())
            if (item.statisticsAction && firstCard.isEmpty())
                firstCard = "native-inbox-item-" + item.id;
        for (const QString& name : {QStringLiteral("native-inbox-refresh"), QStringLiteral("native-inbox-filter-unread"),
                                   QStringLiteral("native-inbox-select"), QStringLiteral("native-notifications-messages-tile"),
                                   firstCard})
            QVERIFY2(reached.contains(name), qPrintable(name + " not in " + reached.join(", ")));
        // Goes on tabbing from wherever the forty presses ended. The check above has shown that
        // the button can be reached, so the loop comes to it; it also stops if nothing holds the
        // focus, and the wait below then fails.
        while (window->activeFocusItem() && window->activeFocusItem()->objectName() != "native-inbox-select")
            QTest::keyClick(window, Qt::Key_Tab);
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return h.screen->selecting(); }, 3000));
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join('\n')));
    }

    // A feed that failed says so with Retry; Retry loads it.
    void aFailedFeedOffersRetry()
    {
        // The fault is set before open(), so the very first load fails. Retry later succeeds
        // without the test clearing it.
        m_sim.control().failEndpoint(testing::inboxPath, 500);
        ShownInbox shown(m_sim, QSize(700, 900));
        QVERIFY(shown.open());
        auto& [h, themes, harness] = shown;
        QCOMPARE(testing::hubViewsText(harness, "native-inbox-failure-text"), h.screen->error());
        // Rules out two empty texts being equal in the comparison above.
        QVERIFY(!h.screen->error().isEmpty());
        // A failed load is not an empty inbox: telling the person there is nothing would be wrong
        // here.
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
        // The ledger keeps an inbox for each website user, so the planner's account is first
        // turned into that user's id.
        const int user = m_sim.account(QStringLiteral("planner")).websiteUserId;
        QString id;
        // The change is made through the simulator's control, and the lambda writes the id into
        // the local variable that is returned once run() is done.
        m_sim.control().run([&](sim::PlatformSimulator& s) {
            // Bound as a reference, since a copy of the list would take the new body and leave the
            // ledger as it was.
            QList<sim::HubInboxItem>& items = s.nativeHub().inbox(*s.accounts().byId(user), s.fleet(), s.clock().nowMs());
            items.first().body = body;
            id = QString::number(items.first().id);
        });
        return id;
    }
};

std::unique_ptr<QObject> makeNativeInboxViewsTest()
{
    return std::make_unique<NativeInboxViewsTest>();
}

} // namespace vantorel

#include "test_native_inbox_views.moc"
