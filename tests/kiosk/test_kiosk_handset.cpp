#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "kiosk/kiosk_handset.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"

#include <QTest>

namespace vantorel {

using namespace vantorel::testing;

/// Retiring a credential once what it queued has gone.
class TestKioskHandset : public QObject
{
    Q_OBJECT

private slots:
    void retiringADrainedCredential_data()
    {
        QTest::addColumn<bool>("unsentWork");
        QTest::addColumn<bool>("retired");
        QTest::newRow("nothing left to send") << false << true;
        QTest::newRow("work still unsent") << true << false;
    }

    void retiringADrainedCredential()
    {
        QFETCH(bool, unsentWork);
        QFETCH(bool, retired);
        MemorySecureStore store;
        finish(store.write(HandsetIdentity::tokenKey, QStringLiteral("12.kioskSecret")));
        finish(store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        finish(store.write(HandsetIdentity::retiringKey, QStringLiteral("1")));
        const QMap<QString, QString> before = store.values();
        HandsetIdentity identity(store, [] { return QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-00000000d001"); });

        QCOMPARE(finish(kiosk_handset::retireDrainedCredential(unsentWork, identity)), retired);
        // The token goes with both of its marks, or stays as it was.
        const QMap<QString, QString> nothing;
        QCOMPARE(store.values(), retired ? nothing : before);
    }
};

std::unique_ptr<QObject> makeKioskHandsetTest()
{
    return std::make_unique<TestKioskHandset>();
}

} // namespace vantorel

#include "test_kiosk_handset.moc"
