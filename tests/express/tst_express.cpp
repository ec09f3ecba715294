/*
 * Checks how web addresses map to app destinations and how disposal spreads from a session to the
 * controllers it hands out. The address checks are table-driven: destination_data fills the rows,
 * and Qt Test runs destination once per row with that row's address and expected value. The
 * remaining tests build their own objects on the stack, so no test depends on what another left
 * behind. A row that expects an empty optional is as much part of the contract as a match: that
 * address must lead to no destination.
 */
#include "express/express_navigation.h"
#include "express/express_session_controller.h"
#include "express/history_toolbar_controller.h"
#include "native_hub/native_device_alerts.h"
#include "prestart/prestart_home_toolbar_controller.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantorel;

// The expected column holds this type, and a test table can only carry types known to Qt's
// meta-type system. The macro has to stand outside any namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(std::optional<vantorel::ExpressDestination>)

class TestExpress : public QObject
{
    Q_OBJECT

private slots:
    void destination_data()
    {
        using D = ExpressDestination;
        using O = std::optional<ExpressDestination>;
        QTest::addColumn<QString>("address");
        QTest::addColumn<O>("expected");

        QTest::newRow("the app home") << "https://p.test/app/home/" << O(D::home);
        QTest::newRow("the platform root") << "https://p.test/" << O(D::home);
        QTest::newRow("the map page") << "https://p.test/map/" << O(D::map);
        QTest::newRow("a map-view endpoint") << "https://p.test/map-view/last-location/" << O(D::map);
        // O() is an empty optional, so this row pins the trailing slash as part of the match:
        // /map/ is the map, /map is nothing.
        QTest::newRow("the map without its slash") << "https://p.test/map" << O();
        QTest::newRow("the native hub notifications") << "https://p.test/native-hub/notifications/" << O(D::inbox);
        QTest::newRow("notifications") << "https://p.test/notifications/" << O(D::notifications);
        QTest::newRow("a notification page") << "https://p.test/notification-settings/" << O(D::notifications);
        QTest::newRow("reports") << "https://p.test/reports/" << O(D::reports);
        QTest::newRow("automatic reports") << "https://p.test/automatic-reports/" << O(D::reports);
        QTest::newRow("a report page") << "https://p.test/report-builder/" << O(D::reports);
        QTest::newRow("a page under reports") << "https://p.test/reports/fuel/" << O(D::reports);
        QTest::newRow("a report job without a page")
            << "https://p.test/api/report-jobs/3fa85f64-5717-4562-b3fc-2c963f66afa6/download/" << O(D::reports);
        // The page number after download/ is optional, and the id may hold upper-case hexadecimal
        // digits and hyphens.
        QTest::newRow("a report job with page 1")
            << "https://p.test/api/report-jobs/ABCDEF-01/download/1/" << O(D::reports);
        // Pages count from 1, so page 0 makes the whole address unknown rather than falling back
        // to the form without a page.
        QTest::newRow("a report job with page 0") << "https://p.test/api/report-jobs/abcdef/download/0/" << O();
        QTest::newRow("a report job whose id is not hexadecimal")
            << "https://p.test/api/report-jobs/xyz/download/" << O();
        QTest::newRow("a download") << "https://p.test/download/12/" << O(D::reports);
        // Paired with the row above: 12 is accepted, 012 is not, so a check for digits alone would
        // be too loose.
        QTest::newRow("a download with a leading zero") << "https://p.test/download/012/" << O();
        // The query must not take part in the match; /pre-start/ alone decides.
        QTest::newRow("the web pre-start") << "https://p.test/pre-start/?asset_id=5" << O(D::prestarts);
        QTest::newRow("the pre-start form") << "https://p.test/pre-start-perform/?asset_id=5" << O(D::prestarts);
        QTest::newRow("inductions") << "https://p.test/inductions/42/" << O(D::prestarts);
        QTest::newRow("the offline pre-starts") << "https://p.test/app/offline-prestarts/" << O(D::prestarts);
        QTest::newRow("the installer page") << "https://p.test/installer-page/" << O(D::installer);
        QTest::newRow("an installer step") << "https://p.test/installer/step/2/" << O(D::installer);
        QTest::newRow("the profile with a query") << "https://p.test/profile/?tab=devices" << O(D::account);
        QTest::newRow("account deleted") << "https://p.test/account-deleted/" << O(D::account);
        QTest::newRow("user history") << "https://p.test/website-user-history/" << O(D::account);
        QTest::newRow("change password") << "https://p.test/change-password/" << O(D::account);
        QTest::newRow("under account") << "https://p.test/account/delete/" << O(D::account);
        QTest::newRow("disconnect Apple") << "https://p.test/disconnect-apple/" << O(D::account);
        QTest::newRow("connect Google") << "https://p.test/connect-google/" << O(D::account);
        // Having the connect- prefix is not enough: a provider the mapping does not know gives no
        // destination.
        QTest::newRow("connect another provider") << "https://p.test/connect-github/" << O();
        QTest::newRow("immobilisation") << "https://p.test/asset_immobilisation/" << O(D::map);
        QTest::newRow("asset settings") << "https://p.test/asset_settings/" << O(D::map);
        QTest::newRow("under asset-settings") << "https://p.test/asset-settings/12/edit/" << O(D::map);
        QTest::newRow("case counts") << "https://p.test/Map/" << O();
        QTest::newRow("another page") << "https://p.test/users-2/" << O();
        // The result says nothing about which site the address belongs to; a caller that cares
        // about the host has to look at it separately.
        QTest::newRow("only the path counts, not the host") << "https://elsewhere.example/map/" << O(D::map);
    }

    void destination()
    {
        QFETCH(QString, address);
        QFETCH(std::optional<ExpressDestination>, expected);
        // Comparing optionals checks presence as well as value, so an unexpected match fails just
        // as a wrong destination does.
        QCOMPARE(ExpressNavigation::destination(QUrl(address)), expected);
    }

    void theSessionDisposesItsControllersTogether()
    {
        ExpressSessionController session;
        // Checked before dispose so that the checks after it prove a change, not a flag that was
        // set from the start.
        QVERIFY(!session.inbox().isDisposed());
        QVERIFY(!session.prestartToolbar().isDisposed());
        QVERIFY(!session.historyToolbar().isDisposed());
        QCOMPARE(session.historyToolbar().title(), QString());
        session.dispose();
        QVERIFY(session.isDisposed());
        QVERIFY(session.inbox().isDisposed());
        QVERIFY(session.prestartToolbar().isDisposed());
        QVERIFY(session.historyToolbar().isDisposed());
    }

    // The first dispose drops the title's listeners; a second one is a no-op that neither
    // notifies nor drops a listener added since.
    void disposingTheHistoryToolbarTwiceIsHarmless()
    {
        HistoryToolbarController toolbar;
        QSignalSpy early(&toolbar, &HistoryToolbarController::changed);
        toolbar.setTitle(QStringLiteral("UTE-3"));
        QCOMPARE(early.count(), 1);
        toolbar.dispose();
        QVERIFY(toolbar.isDisposed());
        QSignalSpy late(&toolbar, &HistoryToolbarController::changed);
        toolbar.dispose();
        QVERIFY(toolbar.isDisposed());
        // The title was set once while early was connected, so its count stays at 1; a dispose
        // that notified would raise one of the two counts.
        QCOMPARE(early.count(), 1);
        QCOMPARE(late.count(), 0);
        // A disposed toolbar still takes a title and notifies: late goes from 0 to 1, while early,
        // dropped by the first dispose, stays at 1.
        toolbar.setTitle(QStringLiteral("Tipper"));
        QCOMPARE(early.count(), 1);
        QCOMPARE(late.count(), 1);
        QCOMPARE(toolbar.title(), QStringLiteral("Tipper"));
    }

    void textForm()
    {
        // The text is the type name, a dot and the value's name, so renaming an enum value without
        // its text shows up here.
        QCOMPARE(expressDestinationText(ExpressDestination::prestarts), QStringLiteral("ExpressDestination.prestarts"));
        QCOMPARE(expressDestinationText(ExpressDestination::home), QStringLiteral("ExpressDestination.home"));
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestExpress)
#include "tst_express.moc"
