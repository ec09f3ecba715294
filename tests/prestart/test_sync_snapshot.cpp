/*
 * Decodes small JSON texts into SyncSnapshot, SnapshotAsset and EligibilityResult and checks what
 * each reader accepts, defaults, drops or refuses. Most tests go through snapshotFrom or
 * SyncSnapshot::decode, which start from text, while a few call a fromJson directly to leave the
 * parser out. Slots ending in _data fill a table, and Qt Test runs the slot of the same name once
 * per row. Refusal means a SnapshotTypeError, and tolerated values end up absent or at a default.
 * The class stays local to the file and is reached through the factory at the end.
 */
#include "prestart_cache_tests.h"

#include <QTest>

namespace vantorel {

using prestart_cache_testing::snapshotFrom;

class TestSyncSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheServerTimeIsAValidSnapshot()
    {
        // With nothing but the server time given, the checks below pin the defaults: an empty
        // asset list, 3 warning days, no user, and 0 for the live pre-start capability.
        const SyncSnapshot snapshot = snapshotFrom(R"({"server_time": "2024-05-01T10:00:00Z"})");
        QCOMPARE(snapshot.serverTime, QStringLiteral("2024-05-01T10:00:00Z"));
        QVERIFY(snapshot.assets.isEmpty());
        QCOMPARE(snapshot.staleSyncWarningDays, 3);
        QVERIFY(!snapshot.websiteUserId);
        QVERIFY(!snapshot.kioskAssetNamed);
        QCOMPARE(snapshot.nativeLivePrestarts, 0);
    }

    void theKioskAssetIsNamedByItsKey_data()
    {
        QTest::addColumn<QString>("handset");
        QTest::addColumn<bool>("named");
        QTest::addColumn<qint64>("assetId");
        // The key being present is what counts, so a null id gives named = true with no id, while
        // an empty object gives named = false.
        QTest::newRow("a null id still names it") << R"({"kiosk_asset_id": null})" << true << qint64(0);
        QTest::newRow("an id") << R"({"kiosk_asset_id": 12})" << true << qint64(12);
        QTest::newRow("an empty object") << R"({})" << false << qint64(0);
    }

    void theKioskAssetIsNamedByItsKey()
    {
        QFETCH(QString, handset);
        QFETCH(bool, named);
        QFETCH(qint64, assetId);
        // The cell is spliced in as raw JSON, not as a quoted string, so the handset arrives as an
        // object.
        const QByteArray json = R"({"server_time": "t", "handset": )" + handset.toUtf8() + "}";
        const SyncSnapshot snapshot = snapshotFrom(json.constData());
        QCOMPARE(snapshot.kioskAssetNamed, named);
        // An absent id reads as 0 here, so only kioskAssetNamed separates the null row from the
        // empty object.
        QCOMPARE(snapshot.kioskAssetId.value_or(0), assetId);
    }

    void unreadableSnapshots_data()
    {
        QTest::addColumn<QString>("json");
        // Each row breaks a single thing in an otherwise minimal snapshot, so a row that stops
        // throwing points to the one check that was lost.
        QTest::newRow("no server time") << R"({})";
        QTest::newRow("a server time that is a number") << R"({"server_time": 5})";
        QTest::newRow("a user that is a list") << R"({"server_time": "t", "user": []})";
        QTest::newRow("assets that are an object") << R"({"server_time": "t", "assets": {}})";
        QTest::newRow("an asset that is a number") << R"({"server_time": "t", "assets": [5]})";
        QTest::newRow("an asset without id") << R"({"server_time": "t", "assets": [{"asset_name": "A"}]})";
        // Ids must be whole numbers. This is stricter than the meters reading, which cuts a
        // fraction off instead of refusing it.
        QTest::newRow("an asset id with a fraction") << R"({"server_time": "t", "assets": [{"id": 1.5}]})";
        // Numbers in text form are not converted: "3" is refused even though it would parse as 3.
        QTest::newRow("warning days as text") << R"({"server_time": "t", "stale_sync_warning_days": "3"})";
        QTest::newRow("a flag as text") << R"({"server_time": "t", "assets": [{"id": 1, "offline_eligible": "yes"}]})";
        QTest::newRow("a guide id list holding text") << R"({"server_time": "t", "assets": [{"id": 1, "guide_ids": ["2"]}]})";
        QTest::newRow("a client id as text") << R"({"server_time": "t", "assets": [{"id": 1, "client_id": "12"}]})";
        QTest::newRow("a date that is not text")
            << R"({"server_time": "t", "guides": [{"id": 1, "questions": [{"id": 2, "updated_at": 5}]}]})";
        QTest::newRow("a held entry without its operator")
            << R"({"server_time": "t", "qualifications": {"held": [{"qualification_id": 3}]}})";
        QTest::newRow("a held entry that is not an object")
            << R"({"server_time": "t", "qualifications": {"held": [7]}})";
        QTest::newRow("an operator without any id") << R"({"server_time": "t", "operators": [{"full_name": "A"}]})";
        // The text breaks off after the colon. A parser failure has to surface as the same
        // SnapshotTypeError as a wrong type, so callers need one handler only.
        QTest::newRow("not JSON") << R"({"server_time": )";
    }

    void unreadableSnapshots()
    {
        QFETCH(QString, json);
        // decode takes the raw bytes, so this covers both the parsing and the type checks behind
        // it.
        QVERIFY_THROWS_EXCEPTION(SnapshotTypeError, SyncSnapshot::decode(json.toUtf8()));
    }

    void aLongListKeepsItsOrderAndItsFaults_data()
    {
        QTest::addColumn<int>("faultAt"); // -1: none
        QTest::newRow("every asset readable") << -1;
        // The list has 2000 entries, so index 1700 checks that a single bad entry late in a long
        // list still makes the whole snapshot unreadable.
        QTest::newRow("a fault far down the list") << 1700;
        QTest::newRow("a fault near the top") << 3;
    }

    void aLongListKeepsItsOrderAndItsFaults()
    {
        QFETCH(int, faultAt);
        Json assets = Json::array();
        // Ids run downwards from 5000 at index 0 to 3001 at index 1999, so a result that came back
        // sorted or in another order would fail the comparison below. The faulty entry carries
        // text as its id.
        for (int i = 0; i < 2000; ++i)
            assets.push_back(i == faultAt ? Json{{"id", "text"}} : Json{{"id", 5000 - i}});
        const Json object{{"server_time", "t"}, {"assets", assets}};
        // A fault leaves no snapshot to inspect, so these rows end once the exception is seen.
        if (faultAt >= 0) {
            QVERIFY_THROWS_EXCEPTION(SnapshotTypeError, SyncSnapshot::fromJson(object));
            return;
        }
        const SyncSnapshot snapshot = SyncSnapshot::fromJson(object);
        QCOMPARE(snapshot.assets.size(), 2000);
        for (int i = 0; i < 2000; ++i)
            QCOMPARE(snapshot.assets[i].id, 5000 - i);
    }

    void valuesThatNeverMakeItUnreadable()
    {
        // Counterpart of unreadableSnapshots: these fields also hold wrong types or unparseable
        // text, but the reader lets them fall back so that one bad optional value does not cost
        // the whole snapshot.
        const SyncSnapshot snapshot = snapshotFrom(R"({
            "server_time": "t",
            "capabilities": {"native_live_prestarts": "yes"},
            "assets": [{"id": 1, "image_main_url": 5, "pre_start_status": 3, "serials": [123, "ab"]}],
            "guides": [{"id": 2, "questions": [{"id": 3, "updated_at": "not a date"}]}],
            "qualifications": {"held": [{"website_user_id": 4}, {"website_user_id": 4, "qualification_id": null},
                                        {"website_user_id": 4, "qualification_id": 9}]}
        })");
        // The text "yes" counts as no support, giving 0 instead of an error.
        QCOMPARE(snapshot.nativeLivePrestarts, 0);
        QVERIFY(!snapshot.assets[0].imageUrl);
        QVERIFY(!snapshot.assets[0].preStartStatus);
        // Serials may mix numbers and text; the number 123 becomes the string "123" and keeps its
        // place in the list.
        QCOMPARE(snapshot.assets[0].serials, (QList<QString>{QStringLiteral("123"), QStringLiteral("ab")}));
        QVERIFY(!snapshot.guides[0].questions[0].updatedAt);
        // Held entries without a qualification are skipped silently.
        QCOMPARE(snapshot.heldQualifications.size(), 1);
        // Of the three held entries, the first has no qualification_id and the second has null, so
        // the one left is the entry with 9. A missing operator is treated differently and makes
        // the snapshot unreadable.
        QCOMPARE(snapshot.heldQualifications[0].qualificationId, 9);
    }

    void theImageLink_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected"); // empty: absent
        QTest::newRow("trimmed") << QStringLiteral("  https://x/a.png  ") << QStringLiteral("https://x/a.png");
        // 4096 characters is the longest link kept; one more makes the link absent, it is not
        // shortened to fit.
        QTest::newRow("4096 characters") << QString(4096, QLatin1Char('a')) << QString(4096, QLatin1Char('a'));
        QTest::newRow("4097 characters") << QString(4097, QLatin1Char('a')) << QString();
        // Trimming covers the ends only. A control character inside the link drops the link as a
        // whole, and the delete character in the next row counts as one too.
        QTest::newRow("a line feed") << QStringLiteral("https://x/a\n.png") << QString();
        QTest::newRow("a delete character") << QStringLiteral("https://x/a\x7f.png") << QString();
        QTest::newRow("only spaces") << QStringLiteral("   ") << QString();
    }

    void theImageLink()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The asset is read on its own, so no surrounding snapshot is needed and a failure can
        // only come from the asset reader.
        Json asset = {{"id", 1}, {"image_main_url", value.toStdString()}};
        const SnapshotAsset read = SnapshotAsset::fromJson(asset);
        QCOMPARE(read.imageUrl.value_or(QString()), expected);
    }

    void numbersOfAnAsset()
    {
        const SyncSnapshot snapshot = snapshotFrom(R"({"server_time": "t", "assets": [
            {"id": 1, "client_id": 12, "meters": 1234.9, "hour_meter": 5},
            {"id": 2, "meters": -7.8}]})");
        const SnapshotAsset& first = snapshot.assets[0];
        QCOMPARE(first.clientId.value_or(0), 12);
        // The asset names no client, so the numeric client_id also supplies the client text, "12".
        QCOMPARE(first.client.value_or(QString()), QStringLiteral("12"));
        // meters is a whole number and 1234.9 is cut to 1234, while hour_meter stays a floating
        // value and the integer 5 reads as 5.0.
        QCOMPARE(first.meters.value_or(0), 1234);
        QCOMPARE(first.hourMeter.value_or(0), 5.0);
        // The key is missing from the JSON, so an asset counts as offline eligible unless told
        // otherwise.
        QVERIFY(first.offlineEligible);
        // Rounding down would give -8 for -7.8; cutting the fraction gives -7.
        QCOMPARE(snapshot.assets[1].meters.value_or(0), -7); // toward zero
    }

    void operators()
    {
        const SyncSnapshot snapshot = snapshotFrom(R"({"server_time": "t", "operators": [
            {"id": 7, "name": "Sam", "pin_hash": "secret"},
            {"website_user_id": 8, "id": 99, "full_name": "Kim", "pin_length": 4, "asset_ids": []}]})");
        // Without website_user_id the plain id is used, and name fills in for full_name.
        QCOMPARE(snapshot.operators[0].websiteUserId, 7);
        QCOMPARE(snapshot.operators[0].fullName, QStringLiteral("Sam"));
        // No pin_length was sent, so the default of 6 applies.
        QCOMPARE(snapshot.operators[0].pinLength, 6);
        QVERIFY(!snapshot.operators[0].assetIds);
        // When both ids are present, website_user_id wins: 8 is taken and 99 ignored.
        QCOMPARE(snapshot.operators[1].websiteUserId, 8);
        QCOMPARE(snapshot.operators[1].pinLength, 4);
        // An empty asset list is kept apart from a missing one, which the first operator shows.
        // The presence check must come first, since the list is dereferenced after it.
        QVERIFY(snapshot.operators[1].assetIds && snapshot.operators[1].assetIds->isEmpty());
        // The text form never shows the name or the PIN hash.
        QCOMPARE(snapshot.operators[0].toString(), QStringLiteral("SnapshotOperator(7)"));
    }

    void anEmptyDirectListDiffersFromNone()
    {
        const SyncSnapshot snapshot = snapshotFrom(R"({"server_time": "t", "qualifications": {"available": [
            {"id": 1, "direct_sub_qualification_ids": []}, {"id": 2}, {"id": 3, "direct_sub_qualification_ids": null}]}})");
        // Entry 1 sends an empty list and keeps it. Entry 2 lacks the key and entry 3 sends null,
        // and both of those read as no list at all.
        QVERIFY(snapshot.qualifications[0].directSubQualificationIds);
        QVERIFY(snapshot.qualifications[0].directSubQualificationIds->isEmpty());
        QVERIFY(!snapshot.qualifications[1].directSubQualificationIds);
        QVERIFY(!snapshot.qualifications[2].directSubQualificationIds);
    }

    void eligibilityAnswers_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("hasAsset");
        QTest::newRow("an asset and a guide")
            << R"({"id": 3, "asset": {"id": 3}, "guides": [{"id": 4}], "offline_eligible": true})" << true << true;
        // A wrong type for the asset is tolerated and means no asset, whereas a wrong type for the
        // eligibility or the server time below makes the answer unreadable.
        QTest::newRow("an asset that is not an object is absent") << R"({"id": 3, "asset": 5})" << true << false;
        QTest::newRow("no id") << R"({"asset": {"id": 3}})" << false << false;
        QTest::newRow("eligibility as text") << R"({"id": 3, "offline_eligible": "yes"})" << false << false;
        QTest::newRow("a server time that is a number") << R"({"id": 3, "server_time": 1})" << false << false;
    }

    void eligibilityAnswers()
    {
        QFETCH(QString, json);
        QFETCH(bool, readable);
        QFETCH(bool, hasAsset);
        // Parsing happens before the expected throw, so the exception must come from fromJson and
        // not from malformed text.
        const Json object = decodeJson(json.toUtf8());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(SnapshotTypeError, EligibilityResult::fromJson(object));
            return;
        }
        const EligibilityResult result = EligibilityResult::fromJson(object);
        QCOMPARE(result.id, 3);
        // The optional asset is turned into a plain bool because QCOMPARE needs both sides to have
        // the same type.
        QCOMPARE(bool(result.asset), hasAsset);
    }
};

// Hands the class to a runner as a plain QObject, so the runner needs no declaration of the class
// itself. The caller owns the object.
std::unique_ptr<QObject> makeSyncSnapshotTest()
{
    return std::make_unique<TestSyncSnapshot>();
}

} // namespace vantorel

#include "test_sync_snapshot.moc"
