/*
 * Checks who may open asset control, which addresses a deployment admits and which app states
 * count as foreground, as one Qt Test object with three data tables. A method ending in `_data`
 * fills the rows, and the method of the same name without that ending runs once per row. The
 * admitted list comes either from a test override in VantorelConfig or from an environment
 * variable; both outlive a single row, so the cleanup slot clears them. The object leaves through
 * a factory function, because its class is local to this source.
 */
#include "asset_control_tests.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_lifecycle.h"
#include "config.h"

#include <QTest>

namespace vantorel {
namespace {

// Has to be the name VantorelConfig reads; otherwise the rows that set a value would see the
// default list.
constexpr const char* admittedVariable = "VANTOREL_ASSET_CONTROL_ADMITTED";

class AssetControlAccessTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // Qt Test calls this after each data row, also after one whose check failed and returned
        // early, so no row inherits the list of the row before.
        qunsetenv(admittedVariable);
        VantorelConfig::overrideAssetControlAdmittedForTesting(std::nullopt);
    }

    void theGateAdmitsSuperusersAndAdmittedAddresses_data()
    {
        QTest::addColumn<bool>("hasAccount");
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QStringList>("admitted");
        QTest::addColumn<bool>("allowed");
        const QStringList one{QStringLiteral("pilot@fleet.example")};
        // A QString column cannot say "absent", so this text marks an account whose e-mail stays
        // unset.
        const QString none = QStringLiteral("<none>");
        // Superuser and admitted address are both given here, yet the answer is no: without an
        // account the test body uses neither.
        QTest::newRow("no account") << false << true << "pilot@fleet.example" << one << false;
        QTest::newRow("a superuser without an e-mail") << true << true << none << QStringList() << true;
        QTest::newRow("a superuser with an address nobody admitted")
            << true << true << "boss@fleet.example" << one << true;
        QTest::newRow("no e-mail") << true << false << none << one << false;
        QTest::newRow("an admitted address") << true << false << "pilot@fleet.example" << one << true;
        QTest::newRow("an admitted address in capitals") << true << false << "Pilot@FLEET.example" << one << true;
        // U+043E looks like the Latin o of the admitted address but is another code point, so the
        // two must not match.
        QTest::newRow("a Cyrillic a for the Latin one")
            << true << false << QStringLiteral("pil\u043et@fleet.example") << one << false;
        // U+212A lower-cases to a plain k under the Unicode rules, so lower-casing first and
        // comparing afterwards would turn this address into the admitted one.
        QTest::newRow("a Kelvin sign that lower-cases to k")
            << true << false << QStringLiteral("\u212Aate@fleet.example")
            << QStringList{QStringLiteral("kate@fleet.example")} << false;
        QTest::newRow("a trailing space") << true << false << "pilot@fleet.example " << one << false;
        QTest::newRow("part of an admitted address") << true << false << "pilot@fleet" << one << false;
        QTest::newRow("an empty list admits superusers only")
            << true << false << "pilot@fleet.example" << QStringList() << false;
    }
    void theGateAdmitsSuperusersAndAdmittedAddresses()
    {
        QFETCH(bool, hasAccount);
        QFETCH(bool, superuser);
        QFETCH(QString, email);
        QFETCH(QStringList, admitted);
        QFETCH(bool, allowed);
        VantorelConfig::overrideAssetControlAdmittedForTesting(admitted);
        std::optional<SavedTabsAccount> account;
        if (hasAccount) {
            account = SavedTabsAccount{QUrl(QStringLiteral("https://fleet.example")), 7, QStringLiteral("Pat")};
            account->isSuperuser = superuser;
            if (email != u"<none>")
                account->email = email;
        }
        QCOMPARE(nativeAssetControlRolloutAllowed(account), allowed);
    }

    void theAdmittedAddressesAreADeploymentSetting_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("unset: the delivered test account")
            << false << QString() << QStringList{QStringLiteral("native-access-test@vantorel.example")};
        QTest::newRow("two addresses, spaced and in capitals")
            << true << " Ops@Fleet.example,pilot@fleet.example "
            << QStringList{QStringLiteral("ops@fleet.example"), QStringLiteral("pilot@fleet.example")};
        // The commas cut this into five items: the address, an empty one, a blank, the address
        // again and an empty one. A single entry must be left, so duplicates go too.
        QTest::newRow("empty items name nobody")
            << true << "a@fleet.example,, ,a@fleet.example," << QStringList{QStringLiteral("a@fleet.example")};
        QTest::newRow("set and empty: superusers only") << true << "" << QStringList();
    }
    void theAdmittedAddressesAreADeploymentSetting()
    {
        QFETCH(bool, set);
        QFETCH(QString, value);
        QFETCH(QStringList, addresses);
        if (set)
            qputenv(admittedVariable, value.toUtf8());
        else
            qunsetenv(admittedVariable);
        // An override still in place would hide the variable set just above.
        VantorelConfig::overrideAssetControlAdmittedForTesting(std::nullopt);
        QCOMPARE(VantorelConfig::assetControlAdmittedAddresses(), addresses);
        // Upper case shows that the gate itself ignores case, whatever the parser did. For an
        // empty list the loop does nothing.
        for (const QString& address : addresses) {
            SavedTabsAccount account{QUrl(QStringLiteral("https://fleet.example")), 7, QStringLiteral("Pat")};
            account.email = address.toUpper();
            QVERIFY2(nativeAssetControlRolloutAllowed(account), qPrintable(address));
        }
    }

    void theForegroundTest_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("foreground");
        // The column holds an int, so -1 stands for "no state" and becomes nullopt in the test
        // body.
        QTest::newRow("no state yet") << -1 << true;
        QTest::newRow("resumed") << int(AppLifecycle::State::resumed) << true;
        QTest::newRow("inactive: the window is still on screen") << int(AppLifecycle::State::inactive) << true;
        QTest::newRow("hidden") << int(AppLifecycle::State::hidden) << false;
        QTest::newRow("paused") << int(AppLifecycle::State::paused) << false;
    }
    void theForegroundTest()
    {
        QFETCH(int, state);
        QFETCH(bool, foreground);
        const std::optional<AppLifecycle::State> given =
            state < 0 ? std::nullopt : std::optional<AppLifecycle::State>(AppLifecycle::State(state));
        QCOMPARE(assetControlForeground(given), foreground);
    }
};

} // namespace

std::unique_ptr<QObject> makeAssetControlAccessTest()
{
    return std::make_unique<AssetControlAccessTest>();
}

} // namespace vantorel

#include "test_asset_control_access.moc"
