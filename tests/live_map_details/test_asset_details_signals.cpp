/*
 * Checks that AssetDetailsController tells its views about a change through the signal of the
 * matching group and no other. Each row builds a GroupedDetails, which settles on asset 1 and
 * starts recording signals only then. applyChange turns the row's change name into an edit of the
 * fake host or the immobiliser and lets posted work finish. The slots then compare the recorded
 * names with the expected groups, or with an empty list for changes that leave the grouped values
 * alone.
 */
#include "details_tests.h"
#include "fake_asset_panels_host.h"

#include "support/settle_posted_work.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <utility>

namespace vantorel::testing {

namespace {

/// Answers every check at once, offering the commands once `offered` is set.
class OfferingImmobiliser final : public ImmobilisationBackend
{
public:
    // Starts false so that immobilisation is not offered while the fixture settles; turning it on
    // later is then a real change.
    bool offered = false;

    // The body never waits for anything, so the answer is complete without a timer or network
    // reply. Only `canImmobilise` follows the test; the status text is fixed, which keeps it from
    // causing a signal of its own.
    QCoro::Task<std::optional<LiveMapImmobilisation>> fetch(QString assetId) override
    {
        LiveMapImmobilisation state;
        state.assetId = assetId;
        state.assetStatus = QStringLiteral("Mobilised");
        state.canImmobilise = offered;
        co_return state;
    }
    QCoro::Task<LiveMapImmobilisation> send(QString assetId, LiveMapImmobilisationAction) override
    {
        LiveMapImmobilisation state;
        state.assetId = assetId;
        co_return state;
    }
    // Never asks for another check, so a new answer is fetched only when something else calls for
    // it.
    bool needsRefresh(const QString&) const override { return false; }
};

/// The details of asset 1 on a fake host, with the group signals they emit from now on.
struct GroupedDetails
{
    // Declared before `f`, whose constructor takes it. Keeping the pointer here lets applyChange
    // alter the answers after the details have been built.
    std::shared_ptr<OfferingImmobiliser> immobiliser = std::make_shared<OfferingImmobiliser>();
    HostedDetails f{immobiliser};
    QStringList emitted;

    GroupedDetails()
    {
        // Selecting and settling come before the connections are made, so the signals from filling
        // in asset 1 are not recorded and each test starts with an empty list.
        f.host.selectAsset(QStringLiteral("1"));
        settlePostedWork();
        // A signal missing from this table would go unnoticed by both tests, so a new group needs
        // a row here.
        const std::pair<const char*, void (AssetDetailsController::*)()> groups[] = {
            {"identityChanged", &AssetDetailsController::identityChanged},
            {"statusChanged", &AssetDetailsController::statusChanged},
            {"layoutChanged", &AssetDetailsController::layoutChanged},
            {"locationChanged", &AssetDetailsController::locationChanged},
            {"photoChanged", &AssetDetailsController::photoChanged},
            {"beaconsChanged", &AssetDetailsController::beaconsChanged},
            {"immobilisationOfferedChanged", &AssetDetailsController::immobilisationOfferedChanged},
        };
        // The name is copied into each lambda as its own QString. The lambda also holds `this`, so
        // the fixture has to stay where it was built.
        for (const auto& [name, signal] : groups)
            QObject::connect(&f.details, signal, &f.details,
                             [this, group = QString::fromLatin1(name)] { emitted.append(group); });
    }

    // Sorting makes the comparison independent of the order in which groups are signalled. Repeats
    // are kept, so a group that signals twice does not match an expected list that names it once.
    QStringList sortedEmitted() const
    {
        QStringList sorted = emitted;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
};

// `update` and `selectAsset` emit `changed` themselves, so the branches that use them do not.
// Branches that set a host field directly have to emit it, or the details would not be told.
void applyChange(GroupedDetails& d, const QString& change)
{
    FakeAssetPanelsHost& host = d.f.host;
    const QString one = QStringLiteral("1");
    if (change == u"rename") {
        host.update(one, Json{{"name", "Tipper"}, {"reference", "TIP-1"}});
    } else if (change == u"clients") {
        host.manyClients = true;
        emit host.changed();
    } else if (change == u"status") {
        host.update(one, Json{{"status", "immobilised"}});
    } else if (change == u"wide") {
        host.narrow = false;
        emit host.changed();
    } else if (change == u"sidebar") {
        host.sidebar = true;
        emit host.changed();
    } else if (change == u"address") {
        host.update(one, Json{{"address", "12 Wharf St, Brisbane"}});
    } else if (change == u"bootstrap") {
        LiveMapBootstrap bootstrap;
        bootstrap.mapboxToken = QStringLiteral("pk.test");
        host.ready = bootstrap;
        emit host.changed();
    } else if (change == u"photo") {
        host.update(one, Json{{"image_main_url", "/media/assets/1.jpg"}});
    } else if (change == u"tag") {
        const Json tag{{"id", 31}, {"asset_id", 1}, {"name", "Toolbox"}};
        host.update(one, Json{{"bluetooth_beacons", Json::array({tag})}});
    } else if (change == u"immobilisation") {
        // The answer is changed before the check is requested, so that the new check already finds
        // immobilisation offered.
        d.immobiliser->offered = true;
        emit host.immobilisationCheckRequested();
    } else if (change == u"another asset") {
        host.selectAsset(QStringLiteral("2"));
    } else if (change == u"none selected") {
        host.selectAsset(std::nullopt);
    } else if (change == u"trail") {
        host.recentTrail.minutes = 60;
        emit host.changed();
    } else if (change == u"same record") {
        // The name is the one hostAsset gave asset 1, so the merge alters nothing. The revision
        // still rises and `changed` is still emitted, which makes the details look again.
        host.update(one, Json{{"name", "Asset 1"}});
    } else if (change == u"told again") {
        emit host.changed();
    } else {
        // Without this branch a mistyped name would change nothing and could pass as a change that
        // rightly signals nothing.
        QFAIL(qPrintable("no such change: " + change));
    }
    // Lets the work queued by the change run before the caller looks at values and signals, which
    // would otherwise be read too early.
    settlePostedWork();
}

} // namespace

class AssetDetailsSignalsTest : public QObject
{
    Q_OBJECT

private slots:
    // What changes reaches the views on its own group's signal; the other groups stay quiet.
    void aChangeSignalsItsGroup_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QStringList>("groups");
        const QStringList identity{QStringLiteral("identityChanged")};
        const QStringList layout{QStringLiteral("layoutChanged")};
        const QStringList location{QStringLiteral("locationChanged")};
        QTest::newRow("renamed") << "rename" << "title" << identity;
        QTest::newRow("the fleet spans clients") << "clients" << "clientLine" << identity;
        // Asset 2 shares status, client and position with asset 1, so only the identity group has
        // anything new to report.
        QTest::newRow("another asset that looks the same") << "another asset" << "assetId" << identity;
        QTest::newRow("immobilised") << "status" << "statusLabel" << QStringList{QStringLiteral("statusChanged")};
        QTest::newRow("wider") << "wide" << "extent" << layout;
        QTest::newRow("in the sidebar") << "sidebar" << "usesSidebar" << layout;
        QTest::newRow("an address recorded") << "address" << "locationLine" << location;
        QTest::newRow("the bootstrap ready: the address looked up") << "bootstrap" << "addressLine" << location;
        QTest::newRow("a photo") << "photo" << "photoAddress" << QStringList{QStringLiteral("photoChanged")};
        QTest::newRow("a tag attached") << "tag" << "beacons" << QStringList{QStringLiteral("beaconsChanged")};
        QTest::newRow("immobilisation offered")
            << "immobilisation" << "immobilisationOffered" << QStringList{QStringLiteral("immobilisationOfferedChanged")};
        // The names are in alphabetical order because they are compared with a sorted list.
        QTest::newRow("none selected")
            << "none selected" << "shown"
            << QStringList{QStringLiteral("identityChanged"), QStringLiteral("layoutChanged"),
                           QStringLiteral("statusChanged")};
    }
    void aChangeSignalsItsGroup()
    {
        QFETCH(QString, change);
        QFETCH(QString, property);
        QFETCH(QStringList, groups);
        GroupedDetails d;
        // An unknown property name gives index -1 and an invalid QMetaProperty, which the check
        // below catches before anything is read through it.
        const QMetaProperty read =
            d.f.details.metaObject()->property(d.f.details.metaObject()->indexOfProperty(qPrintable(property)));
        QVERIFY(read.isValid());
        // Read before the change, so that the row also proves its property really took a new
        // value, not just that a signal was sent.
        const QVariant before = read.read(&d.f.details);
        applyChange(d, change);
        QVERIFY(read.read(&d.f.details) != before);
        QCOMPARE(d.sortedEmitted(), groups);
        // A view bound to the property hears of it.
        QVERIFY(groups.contains(QString::fromLatin1(read.notifySignal().name())));
    }

    // A refresh that leaves every grouped value as it was emits none of their signals; the
    // details still say that they read the host again.
    void nothingNewSignalsNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("the host tells again") << "told again";
        QTest::newRow("the same record again") << "same record";
        QTest::newRow("the trail's minutes") << "trail";
    }
    void nothingNewSignalsNothing()
    {
        QFETCH(QString, change);
        GroupedDetails d;
        // Created after the fixture has settled, so it counts only reads caused by the change.
        // `changed` is not in the fixture's table and therefore never shows up in `emitted`.
        QSignalSpy readAgain(&d.f.details, &AssetDetailsController::changed);
        applyChange(d, change);
        QCOMPARE(d.emitted, QStringList());
        QVERIFY(readAgain.count() >= 1);
    }
};

std::unique_ptr<QObject> makeAssetDetailsSignalsTest()
{
    return std::make_unique<AssetDetailsSignalsTest>();
}

} // namespace vantorel::testing

#include "test_asset_details_signals.moc"
