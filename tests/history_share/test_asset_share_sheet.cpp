/*
 * Drives the state object of the share sheet against a simulated platform and compares what the
 * sheet shows with how many requests arrived. Every test or data row gets its own simulator,
 * client and sheet. The usual path is to load the list with refreshed(), start a creation or a
 * revoke, wait until working() is false again, and then compare links, message and counts. The
 * counts are needed because the visible state cannot tell one request from two, or a refusal by
 * the sheet from one by the server.
 */
#include "share_tests.h"

#include "core/isolated_text.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/share/asset_share_sheet.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"

#include <QDateTime>
#include <QTest>

namespace vantorel {
namespace {

// The paths are the keys under which the simulator counts requests and injects faults, so a wrong
// one would make a check for zero requests pass without proving anything.
const QString listPathShareSheet = QStringLiteral("/share-link/list/");
const QString createPathShareSheet = QStringLiteral("/share-link/create/");
const QString revokePathShareSheet = QStringLiteral("/share-link/revoke/");

// Qt Test uses one object of this class for all slots and rows, so anything kept in its members
// has to be set again in init().
class AssetShareSheetTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every slot and every data row. The order is fixed: the client is built on the
    // simulator, and the sheet on the client's API and clock.
    void init()
    {
        m_fixture = std::make_unique<testing::SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_client = std::make_unique<testing::SimClient>(*m_fixture, QStringLiteral("dispatch"));
        m_client->clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        // Taken from the simulator so that the asset exists there; first() needs that list not to
        // be empty. The asset's JSON is an empty object, so the id is all the sheet gets to know
        // about it.
        m_assetId = QString::number(m_fixture->control().assetIdsOfClient(1).first());
        // The lambda reads m_open through the test object at the time it is called, so it sees the
        // current value and not the one from construction.
        m_sheet = std::make_unique<AssetShareSheetState>(
            NativeAssetShareApi(*m_client->api, LiveMapAsset::fromJson(m_assetId, Json::object()), std::nullopt,
                                [this] { return m_open; }),
            QStringLiteral("UTE 12"), m_client->clock);
        m_sheet->setOnSignInRequired([this] { ++m_signIns; });
        m_open = true;
        m_signIns = 0;
    }

    // Runs after a failed slot too. The sheet goes first because it was built on the client's API
    // and clock, and the simulator last.
    void cleanup()
    {
        m_sheet.reset();
        m_client.reset();
        m_fixture.reset();
    }

    // Nothing is made before the first list arrived; a week and seven days are the defaults, and
    // a label of blanks goes out empty.
    void generateWaitsForTheFirstList()
    {
        QVERIFY(!m_sheet->canGenerate());
        // Called although canGenerate() is false, so the guard has to be in generate() itself and
        // not only in a disabled button.
        m_sheet->generate();
        QCOMPARE(m_fixture->control().requestCount(createPathShareSheet), 0);
        QVERIFY(refreshed());
        QVERIFY(m_sheet->loaded());
        QVERIFY(m_sheet->links().isEmpty());
        QVERIFY(m_sheet->canGenerate());

        m_sheet->setLabel(QStringLiteral("   "));
        m_sheet->generate();
        // The flag has to rise before generate() returns. Otherwise the wait below could end at
        // once, before the request was answered.
        QVERIFY(m_sheet->working());
        QVERIFY(!m_sheet->canAct());
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_fixture->control().requestCount(createPathShareSheet), 1);
        QVERIFY(m_sheet->createdUrl().startsWith(m_fixture->origin() + QStringLiteral("/share/")));
        QCOMPARE(m_sheet->links().size(), 1);
        const AssetShareLink& link = m_sheet->links().first();
        // The stored label stays empty, and "No label" appears only in the view's copy, so the
        // placeholder does not become data.
        QCOMPARE(link.label, QString());
        // The window and the lifetime are 7 * 24 * 3600 = 604800 seconds each. The lifetime is
        // measured from the end of the window, so both have to be taken from the same "now".
        QCOMPARE(link.windowStart.secsTo(link.windowEnd), 7 * 24 * 3600);
        QCOMPARE(link.windowEnd.secsTo(link.expiresAt), 7 * 24 * 3600);
        QCOMPARE(m_sheet->linksForView().first().toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("No label"));
        QCOMPARE(AssetShareSheetState::linkState(link), QStringLiteral("Active · 0 views"));
        QCOMPARE(m_sheet->message(), QString());
    }

    // A creation whose answer was lost may have made the link: no second one until a refresh.
    void aLostCreationAsksForARefresh()
    {
        QVERIFY(refreshed());
        // The request is handled but its answer is lost, so the sheet cannot know whether the link
        // exists.
        m_fixture->control().dropBeforeReply(createPathShareSheet);
        m_sheet->generate();
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_sheet->message(), share_text::changeNotConfirmed.toString());
        QVERIFY(m_sheet->mayHaveBeenCreated());
        QVERIFY(!m_sheet->canGenerate());
        QVERIFY(m_sheet->links().isEmpty());
        // Only creating is held back; the sheet still has to accept the refresh that settles the
        // question.
        QVERIFY(m_sheet->canAct());

        QVERIFY(refreshed());
        QVERIFY(!m_sheet->mayHaveBeenCreated());
        // The link can only come from the creation whose answer was lost, since the count below is
        // still 1.
        QCOMPARE(m_sheet->links().size(), 1);
        QVERIFY(m_sheet->canGenerate());
        QCOMPARE(m_fixture->control().requestCount(createPathShareSheet), 1);
    }

    // Out of its context the sheet forgets what it read, and a list that lands meanwhile is
    // dropped; back in it, nothing shows until the user refreshes.
    void outOfContextTheLinksAreForgotten()
    {
        QVERIFY(refreshed());
        m_sheet->generate();
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_sheet->links().size(), 1);

        m_sheet->setActive(false);
        QVERIFY(m_sheet->links().isEmpty());
        QCOMPARE(m_sheet->createdUrl(), QString());
        QCOMPARE(m_sheet->message(), AssetShareSheetState::hiddenNotice);
        QVERIFY(!m_sheet->canAct());
        // Out of context a refresh starts nothing, so working() stays false without any waiting.
        m_sheet->refresh();
        QVERIFY(!m_sheet->working());

        m_sheet->setActive(true);
        QVERIFY(!m_sheet->loaded());
        QVERIFY(!m_sheet->canGenerate());
        // Earlier refreshes have already been counted, so the check further down compares with
        // this starting value.
        const int lists = m_fixture->control().requestCount(listPathShareSheet);
        m_sheet->refresh();
        // Off and on again while the list is still on its way. The answer belongs to the time
        // before the switch, so being active once more must not make it count.
        m_sheet->setActive(false);
        m_sheet->setActive(true);
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_fixture->control().requestCount(listPathShareSheet), lists + 1);
        QVERIFY(m_sheet->links().isEmpty());
        // The request was sent and has ended, yet loaded() is false: the answer was dropped and
        // not merely late.
        QVERIFY(!m_sheet->loaded());
    }

    // A 403 blocks the sheet; a lost sign-in blocks it and asks the opener once.
    void refusalsBlockTheSheet_data()
    {
        // A 403 leaves the sign-in count at 0 because signing in again would not help, while a 401
        // raises it to 1.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("signIns");
        QTest::newRow("forbidden") << 403 << share_text::forbidden.toString() << 0;
        QTest::newRow("signed out") << 401 << live_map_text::sessionExpired.toString() << 1;
    }

    void refusalsBlockTheSheet()
    {
        QFETCH(int, status);
        QFETCH(QString, sentence);
        QFETCH(int, signIns);
        m_fixture->control().failEndpoint(listPathShareSheet, status);
        m_sheet->refresh();
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_sheet->message(), sentence);
        QVERIFY(m_sheet->blocked());
        QVERIFY(!m_sheet->canAct());
        QCOMPARE(m_signIns, signIns);
        // With the fault gone a refresh would succeed, so a sheet that stays idle shows that its
        // own block stops it. The unchanged count shows that the opener is not asked a second
        // time.
        m_fixture->control().clearFaults();
        m_sheet->refresh();
        QVERIFY(!m_sheet->working());
        QCOMPARE(m_signIns, signIns);
    }

    // A revoke goes out only after a yes; the link then shows revoked, with neither copy nor
    // revoke, and the created card and the copied mark go with it.
    void revokeAsksFirst()
    {
        QVERIFY(refreshed());
        m_sheet->setLabel(QStringLiteral("Yard visit"));
        m_sheet->generate();
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_sheet->links().size(), 1);
        // Kept as a copy, because the list is replaced during the test and the token is needed
        // until the end.
        const QString token = m_sheet->links().first().token;
        QString clipboard;
        // The return value tells the sheet whether the copy worked. The lambda writes to a local
        // variable, so copy() must not be called once this slot has returned.
        m_sheet->setClipboard([&](const QString& text) {
            clipboard = text;
            return true;
        });
        m_sheet->copy(m_sheet->createdUrl());
        QCOMPARE(m_sheet->copiedUrl(), m_sheet->createdUrl());
        QCOMPARE(clipboard, m_sheet->createdUrl());

        // A token that is not in the list opens no question, so there is nothing to answer.
        QVERIFY(!m_sheet->beginRevoke(QStringLiteral("no-such-token")));
        QVERIFY(m_sheet->beginRevoke(token));
        QVERIFY(m_sheet->confirming());
        // While the question is open other actions are held back, so the list cannot change under
        // it.
        QVERIFY(!m_sheet->canAct());
        // The expected text passes the label through isolatedText as well, so the sheet has to
        // wrap it in the same way.
        QCOMPARE(m_sheet->revokeQuestion(token),
                 QStringLiteral("Anyone using \u201C") + isolatedText(u"Yard visit")
                     + QStringLiteral("\u201D will lose access to this asset\u2019s shared history."));
        // A "no" closes the question without touching the network: nothing is working, and the
        // count of revokes stays 0.
        m_sheet->answerRevoke(token, false);
        QVERIFY(!m_sheet->confirming());
        QVERIFY(!m_sheet->working());
        QCOMPARE(m_fixture->control().requestCount(revokePathShareSheet), 0);
        QVERIFY(!m_sheet->links().first().revoked);

        QVERIFY(m_sheet->beginRevoke(token));
        m_sheet->answerRevoke(token, true);
        QVERIFY(m_sheet->working());
        // A second answer to the same question sends nothing more.
        m_sheet->answerRevoke(token, true);
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_fixture->control().requestCount(revokePathShareSheet), 1);
        QCOMPARE(m_sheet->message(), QString());
        QVERIFY(m_sheet->links().first().revoked);
        const QVariantMap row = m_sheet->linksForView().first().toMap();
        // Both flags are read from the view's row, since that is what decides which buttons a
        // revoked link offers.
        QVERIFY(!row.value(QStringLiteral("canCopy")).toBool());
        QVERIFY(!row.value(QStringLiteral("canRevoke")).toBool());
        QVERIFY(row.value(QStringLiteral("state")).toString().startsWith(QStringLiteral("Revoked · ")));
        // The created card and the copied mark both held the URL of the link just revoked, so
        // leaving them would offer a dead link.
        QCOMPARE(m_sheet->createdUrl(), QString());
        QCOMPARE(m_sheet->copiedUrl(), QString());
        // A link that is already revoked cannot be asked about again.
        QVERIFY(!m_sheet->beginRevoke(token));
    }

    // A clipboard that refuses says so; the link stays uncopied.
    void aFailedCopyAsksToCopyByHand()
    {
        QVERIFY(refreshed());
        m_sheet->setClipboard([](const QString&) { return false; });
        // This URL belongs to no link in the list; copy() hands on the text it gets, and the
        // result depends on the clipboard alone.
        m_sheet->copy(QStringLiteral("https://example.test/share/x/"));
        QCOMPARE(m_sheet->message(), AssetShareSheetState::copyFailure);
        QCOMPARE(m_sheet->copiedUrl(), QString());
    }

    // The custom window sends the picked local bounds; an end after now or a day outside the
    // picker's span is refused before anything is sent.
    void customWindow_data()
    {
        // A negative endDaysAgo is a day after today. When picked is false the test ends at the
        // picker, so the row's sentence is not compared.
        QTest::addColumn<int>("startDaysAgo");
        QTest::addColumn<int>("endDaysAgo");
        QTest::addColumn<int>("endHour");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<QString>("sentence");
        // From 10:15 three days ago to 09:59 yesterday, since the minutes of the end are always
        // 59.
        QTest::newRow("two days in the past") << 3 << 1 << 9 << true << QString();
        QTest::newRow("end before start") << 1 << 3 << 9 << true << share_text::endBeforeStart.toString();
        QTest::newRow("end after now") << 3 << 0 << 23 << true << share_text::endInFuture.toString();
        QTest::newRow("end day after today") << 3 << -1 << 9 << false << QString();
    }

    void customWindow()
    {
        QFETCH(int, startDaysAgo);
        QFETCH(int, endDaysAgo);
        QFETCH(int, endHour);
        QFETCH(bool, picked);
        QFETCH(QString, sentence);
        // Local noon: 23:59 of today is after it, 09:00 of yesterday before it.
        const QDate today = QDate::currentDate();
        // Set before the list is loaded and the custom window chosen, so the defaults and the
        // picker's last date follow this clock.
        m_client->clock.setNowMs(QDateTime(today, QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch());
        QVERIFY(refreshed());
        m_sheet->setWindowIndex(AssetShareSheetState::customWindow);
        QVERIFY(m_sheet->custom());
        QCOMPARE(m_sheet->pickerLastDate(), today);
        // The day before the Unix epoch lies outside the span that can be picked.
        QVERIFY(!m_sheet->pickCustom(true, QDate(1969, 12, 31), 10, 0));
        QVERIFY(m_sheet->pickCustom(true, today.addDays(-startDaysAgo), 10, 15));
        // Remembered so that a refused pick can be shown to leave the former end in place.
        const QDateTime openedEnd = m_sheet->customEnd();
        QCOMPARE(m_sheet->pickCustom(false, today.addDays(-endDaysAgo), endHour, 59), picked);
        if (!picked) {
            QCOMPARE(m_sheet->customEnd(), openedEnd);
            return;
        }
        QCOMPARE(m_sheet->customStart(), QDateTime(today.addDays(-startDaysAgo), QTime(10, 15), Qt::LocalTime));
        QCOMPARE(m_sheet->customStartText().left(7), QStringLiteral("Start: "));
        m_sheet->generate();
        // These windows are refused by the sheet itself: no request goes out, and canGenerate()
        // stays true so the user can correct the window and try again.
        if (!sentence.isEmpty()) {
            QVERIFY(!m_sheet->working());
            QCOMPARE(m_sheet->message(), sentence);
            QCOMPARE(m_fixture->control().requestCount(createPathShareSheet), 0);
            QVERIFY(m_sheet->canGenerate());
            return;
        }
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_sheet->message(), QString());
        QCOMPARE(m_fixture->control().requestCount(createPathShareSheet), 1);
        QCOMPARE(m_sheet->links().size(), 1);
        // The link was read back from the simulator, so equal bounds show that the local picks
        // survive being sent and returned as UTC.
        QCOMPARE(m_sheet->links().first().windowStart, m_sheet->customStart().toUTC());
        QCOMPARE(m_sheet->links().first().windowEnd, m_sheet->customEnd().toUTC());
    }

    // Hidden or in the background, the sheet forgets what it read like an opener out of context.
    void hidingForgetsTheLinks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("app in the background") << "foreground";
        QTest::newRow("route hidden") << "visible";
        QTest::newRow("opener not current") << "active";
    }

    void hidingForgetsTheLinks()
    {
        QFETCH(QString, how);
        QVERIFY(refreshed());
        m_sheet->generate();
        QVERIFY(testing::waitUntil([&] { return !m_sheet->working(); }));
        QCOMPARE(m_sheet->links().size(), 1);
        // Turns one of the three switches and leaves the other two on, so each has to be enough by
        // itself to hide the sheet.
        const auto set = [&](bool on) {
            if (how == QLatin1String("foreground"))
                m_sheet->setForeground(on);
            else if (how == QLatin1String("visible"))
                m_sheet->setVisible(on);
            else
                m_sheet->setActive(on);
        };
        set(false);
        QVERIFY(m_sheet->links().isEmpty());
        QCOMPARE(m_sheet->createdUrl(), QString());
        QCOMPARE(m_sheet->message(), AssetShareSheetState::hiddenNotice);
        QVERIFY(!m_sheet->canAct());
        set(true);
        // Back in view the sheet may act, but it cannot create until a new list has arrived.
        QVERIFY(m_sheet->canAct());
        QVERIFY(!m_sheet->canGenerate());
        QVERIFY(refreshed());
        // The link still exists on the simulator; hiding removed only what the sheet had read.
        QCOMPARE(m_sheet->links().size(), 1);
    }

private:
    // Loads the list and reports whether it arrived. working() is checked right after the call, so
    // a refresh that the sheet ignores gives false and does not pass on an older loaded state. A
    // timeout or a failed first list gives false too.
    bool refreshed()
    {
        m_sheet->refresh();
        return m_sheet->working() && testing::waitUntil([&] { return !m_sheet->working(); }) && m_sheet->loaded();
    }

    // Members are destroyed in reverse order, so this order also takes down the sheet before the
    // client and the client before the simulator.
    std::unique_ptr<testing::SimulatorFixture> m_fixture;
    std::unique_ptr<testing::SimClient> m_client;
    std::unique_ptr<AssetShareSheetState> m_sheet;
    QString m_assetId;
    bool m_open = true;
    int m_signIns = 0;
};

} // namespace

std::unique_ptr<QObject> makeAssetShareSheetTest()
{
    return std::make_unique<AssetShareSheetTest>();
}

} // namespace vantorel

#include "test_asset_share_sheet.moc"
