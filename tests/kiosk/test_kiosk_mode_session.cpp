/*
 * Checks what use KioskModeSession allows of the handset credential, with the kiosk and handset
 * identities kept in one in-memory secure store. Each test writes tokens into the store, builds
 * the sessions over it, and calls initialize before relying on an answer. The values left in the
 * store then show whether the kiosk token was taken over as the handset token, or an older
 * credential was left in place to drain. Clearing the identity is checked the same way, by what
 * stays behind.
 */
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
        // The token is written in this row too, but both sessions get a null store, so it cannot
        // be found and the answer stays none.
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

        // Before initialize the answer is none even when a usable token is stored, so asking too
        // early grants no use of the credential.
        QCOMPARE(finish(kiosk.handsetUse(prestart)), HandsetUse::none);
        finish(kiosk.initialize());
        QVERIFY(kiosk.initialised());
        QCOMPARE(int(finish(kiosk.handsetUse(prestart))), use);
    }

    void aKioskScreenSyncsUnderItsKioskToken_data()
    {
        QTest::addColumn<QString>("handsetToken");
        QTest::addColumn<bool>("handsetKiosk");
        QTest::addColumn<int>("use");
        QTest::addColumn<QString>("handsetAfter");
        // The test function below repeats this literal. The two must stay equal, because one fills
        // the store and the other is the expected result.
        const QString kiosk = QStringLiteral("Kiosk_token-0123456789abcdefghijklmnopqrstuvwxyz");
        QTest::newRow("no handset credential yet") << "" << false << int(HandsetUse::full) << kiosk;
        QTest::newRow("the kiosk token already") << kiosk << true << int(HandsetUse::full) << kiosk;
        QTest::newRow("the kiosk token without its mark") << kiosk << false << int(HandsetUse::full) << kiosk;
        QTest::newRow("a person's credential drains first")
            << "personalToken" << false << int(HandsetUse::drainOnly) << "personalToken";
        QTest::newRow("an earlier kiosk's credential drains first")
            << "earlierKioskToken" << true << int(HandsetUse::drainOnly) << "earlierKioskToken";
    }

    void aKioskScreenSyncsUnderItsKioskToken()
    {
        QFETCH(QString, handsetToken);
        QFETCH(bool, handsetKiosk);
        QFETCH(int, use);
        QFETCH(QString, handsetAfter);
        const QString kiosk = QStringLiteral("Kiosk_token-0123456789abcdefghijklmnopqrstuvwxyz");
        MemorySecureStore store;
        finish(store.write(KioskIdentity::tokenKey, kiosk));
        if (!handsetToken.isEmpty())
            finish(store.write(HandsetIdentity::tokenKey, handsetToken));
        if (handsetKiosk)
            finish(store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        PrestartSession::Services services;
        services.secureStore = &store;
        PrestartSession prestart(services);
        KioskModeSession session(&store);
        finish(session.initialize());

        // Ask before reading the store: a kiosk token that replaces an empty handset token must be
        // in place by the time this answers.
        QCOMPARE(int(finish(session.handsetUse(prestart))), use);
        QVERIFY(finish(session.isKiosk()));
        const QMap<QString, QString> values = store.values();
        QCOMPARE(values.value(HandsetIdentity::tokenKey), handsetAfter);
        // Token and mark belong together. The row that starts with the kiosk token but without its
        // mark must still end with "1" here.
        if (handsetAfter == kiosk)
            QCOMPARE(values.value(HandsetIdentity::kioskKey), QStringLiteral("1"));
    }

    // Clearing removes the kiosk's own keys from the shared store and must leave the handset
    // token, which is a separate credential under its own key.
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
        // The setup never writes this key, so this checks that clearing does not leave an unbind
        // report of its own.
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
