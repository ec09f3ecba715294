#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "kiosk/kiosk_identity.h"
#include "kiosk/kiosk_mode_session.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/prestart_session.h"

#include <QTest>

namespace vantorel {

using namespace vantorel::testing;

class TestKioskModeSession : public QObject
{
    Q_OBJECT

private slots:
    void theHandsetWaitsForTheKioskIdentity_data()
    {
        QTest::addColumn<bool>("secureStore");
        QTest::addColumn<bool>("kioskToken");
        QTest::addColumn<int>("use");
        QTest::newRow("a personal credential") << true << false << int(HandsetUse::full);
        QTest::newRow("a kiosk screen's credential") << true << true << int(HandsetUse::drainOnly);
        QTest::newRow("no secure store") << false << false << int(HandsetUse::none);
    }

    void theHandsetWaitsForTheKioskIdentity()
    {
        QFETCH(bool, secureStore);
        QFETCH(bool, kioskToken);
        QFETCH(int, use);
        MemorySecureStore store;
        finish(store.write(HandsetIdentity::tokenKey, QStringLiteral("handsetToken")));
        if (kioskToken)
            finish(store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        PrestartSession::Services services;
        services.secureStore = secureStore ? &store : nullptr;
        PrestartSession prestart(services);
        KioskModeSession kiosk(secureStore ? &store : nullptr);

        QCOMPARE(finish(kiosk.handsetUse(prestart)), HandsetUse::none);
        finish(kiosk.initialize());
        QVERIFY(kiosk.initialised());
        QCOMPARE(int(finish(kiosk.handsetUse(prestart))), use);
    }

    void clearingTheIdentityEndsKioskModeAndKeepsTheHandset()
    {
        MemorySecureStore store;
        finish(store.write(KioskIdentity::tokenKey, QStringLiteral("kioskToken")));
        finish(store.write(KioskIdentity::provisioningKey, QStringLiteral("42")));
        finish(store.write(HandsetIdentity::tokenKey, QStringLiteral("handsetToken")));
        KioskModeSession kiosk(&store);
        finish(kiosk.initialize());

        finish(kiosk.clearIdentity());
        const QMap<QString, QString> left = store.values();
        QVERIFY(!left.contains(KioskIdentity::tokenKey));
        QVERIFY(!left.contains(KioskIdentity::provisioningKey));
        QVERIFY(!left.contains(KioskIdentity::pendingUnbindReportKey));
        // What the kiosk queued still drains under the handset credential.
        QCOMPARE(left.value(HandsetIdentity::tokenKey), QStringLiteral("handsetToken"));
    }
};

std::unique_ptr<QObject> makeKioskModeSessionTest()
{
    return std::make_unique<TestKioskModeSession>();
}

} // namespace vantorel

#include "test_kiosk_mode_session.moc"
