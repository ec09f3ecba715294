/*
 * Checks the connectivity contract: how a reachability and a transport medium become a list of
 * kinds, when a change is announced, and which list counts as offline. The mapping is tested on
 * the static kindsFor, the announcements on a fake whose kinds the test sets itself. The last case
 * covers the host's local authentication, which offers nothing and refuses a request.
 */
#include "platform_tests.h"

#include "platform/local_authentication.h"
#include "platform/platform_exception.h"
#include "support/platform/fake_platform.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

using namespace vantorel;

using Reachability = QNetworkInformation::Reachability;
using Medium = QNetworkInformation::TransportMedium;

class TestConnectivity : public QObject
{
    Q_OBJECT

private slots:
    void kindsForWhatTheSystemReports_data()
    {
        QTest::addColumn<Reachability>("reachability");
        QTest::addColumn<Medium>("medium");
        QTest::addColumn<QStringList>("kinds");

        QTest::newRow("disconnected") << Reachability::Disconnected << Medium::Unknown << QStringList{"none"};
        // A medium can still be reported after the link is gone; Disconnected outranks it.
        QTest::newRow("disconnected, medium left over")
            << Reachability::Disconnected << Medium::WiFi << QStringList{"none"};
        QTest::newRow("online over wifi") << Reachability::Online << Medium::WiFi << QStringList{"wifi"};
        QTest::newRow("online over ethernet") << Reachability::Online << Medium::Ethernet << QStringList{"ethernet"};
        QTest::newRow("site over cellular") << Reachability::Site << Medium::Cellular << QStringList{"mobile"};
        QTest::newRow("local over bluetooth") << Reachability::Local << Medium::Bluetooth << QStringList{"bluetooth"};
        QTest::newRow("online, medium unknown") << Reachability::Online << Medium::Unknown << QStringList{"other"};
        // Unknown reachability is not taken for offline: it gives "other", as an unknown medium
        // does.
        QTest::newRow("nothing known") << Reachability::Unknown << Medium::Unknown << QStringList{"other"};
    }

    void kindsForWhatTheSystemReports()
    {
        QFETCH(Reachability, reachability);
        QFETCH(Medium, medium);
        QFETCH(QStringList, kinds);
        QCOMPARE(Connectivity::kindsFor(reachability, medium), kinds);
    }

    void repeatsAreSuppressed()
    {
        // Eight settings give four signals. The opening "other" gives none, as it matches the
        // kinds the fake starts with, and three more settings merely repeat the list before them.
        FakeConnectivity connectivity;
        QSignalSpy changes(&connectivity, &Connectivity::changed);
        for (const QStringList& kinds :
             {QStringList{"other"}, QStringList{"wifi"}, QStringList{"wifi"}, QStringList{"none"}, QStringList{"none"},
              QStringList{"wifi", "mobile"}, QStringList{"wifi", "mobile"}, QStringList{"wifi"}})
            connectivity.setKinds(kinds);

        QList<QStringList> emitted;
        for (const QList<QVariant>& change : changes)
            emitted << change.first().toStringList();
        QCOMPARE(emitted, (QList<QStringList>{{"wifi"}, {"none"}, {"wifi", "mobile"}, {"wifi"}}));
    }

    void onlyNoneMeansDisconnected()
    {
        FakeConnectivity connectivity;
        QVERIFY(connectivity.isConnected());
        connectivity.setKinds({"none"});
        QVERIFY(!connectivity.isConnected());
        // "none" beside another kind still counts as connected; it means offline only when it
        // stands alone.
        connectivity.setKinds({"none", "wifi"});
        QVERIFY(connectivity.isConnected());
    }

    void thisHostOffersNoLocalAuthentication()
    {
        UnsupportedLocalAuthentication authentication;
        QVERIFY(!complete(authentication.isDeviceSupported()));
        QVERIFY(complete(authentication.enrolledBiometrics()).isEmpty());
        try {
            // complete() rethrows what the task threw, so QFAIL is reached only when the request
            // goes through.
            complete(authentication.authenticate(QStringLiteral("Unlock Vantorel"), {}));
            QFAIL("authenticate() should fail on a device without local authentication");
        } catch (const PlatformException& error) {
            QCOMPARE(error.kind(), PlatformException::Kind::unsupported);
        }
    }
};

REGISTER_PLATFORM_TEST(TestConnectivity)

#include "test_connectivity.moc"
