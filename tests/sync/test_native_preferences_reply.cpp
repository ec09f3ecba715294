/*
 * Checks how NativePreferencesReply::parse judges the answer to a preference sync, both for a
 * plain pull and for an upload of three operations. Small builders make a valid reply of either
 * sort; each table row then changes a copy and names the sentence that parse must refuse it with,
 * empty for acceptance. The builders are tied together by ids: op(n) has to give the id that
 * sentOperations puts on operation n, or the outcomes would match nothing that was sent. Two
 * further tests look at the parsed result instead of the message.
 */
#include "sync_tests.h"

#include "live_map/sync/native_preference_entry.h"
#include "live_map/sync/native_preference_rules.h"
#include "sync_fixtures.h"

#include <QTest>

#include <functional>

namespace vantorel {
namespace {

using testing::itemUuid;

const NativePreferenceRules originPreferencesReply{QUrl(QStringLiteral("https://fleet.example.test")),
                                                   standardNativePreferenceKinds()};

// The asset number goes into both the key and the value's asset_id because parse compares them:
// asset 1 gives key "account:1" and asset_id "1". A test that wants a mismatch changes one of them
// afterwards.
Json favourite(int asset, const std::string& revision)
{
    const std::string id = std::to_string(asset);
    return Json{{"kind", "favourite"},
                {"key", "account:" + id},
                {"revision", revision},
                {"deleted", false},
                {"value", Json{{"asset_id", id}, {"client_id", nullptr}}}};
}

// The entry's revision 4 lies below cursor 10, which parse requires to be at least as high. The
// user id is text here, although parse is given the number 7.
Json pullReply()
{
    return Json{{"version", 1},
                {"website_user_id", "7"},
                {"cursor", "10"},
                {"has_more", false},
                {"entries", Json::array({favourite(1, "4")})},
                {"unavailable", Json::array()}};
}

// Three operations on views 1 to 3.
QList<OrderedJson> sentOperations()
{
    // Operation n deletes view itemUuid(n) and has the id itemUuid(100 + n), so view 2 goes with
    // operation 102. The separate ranges keep an item key from being mistaken for an operation id.
    QList<OrderedJson> operations;
    for (int n = 1; n <= 3; ++n)
        operations.append(OrderedJson{{"op_id", itemUuid(100 + n).toStdString()},
                                      {"kind", "view"},
                                      {"key", itemUuid(n).toStdString()},
                                      {"base_revision", "0"},
                                      {"deleted", true},
                                      {"value", nullptr}});
    return operations;
}

// Repeats the 100 + n of sentOperations; the two must change together.
std::string op(int n)
{
    return itemUuid(100 + n).toStdString();
}

// Two acknowledged with revisions and one conflict: complete.
Json uploadReply()
{
    // An upload's answer has the members of a pull plus the four set below. The operations get one
    // outcome apiece: 1 at revision 8, 2 at revision 9, and 3 as a conflict whose entry carries
    // the key of view 3.
    Json reply = pullReply();
    reply["acknowledged_op_ids"] = Json::array({op(1), op(2)});
    reply["acknowledged_revisions"] = Json{{op(1), "8"}, {op(2), "9"}};
    reply["conflicts"] = Json::array({Json{{"op_id", op(3)},
                                           {"entry",
                                            Json{{"kind", "view"},
                                                 {"key", itemUuid(3).toStdString()},
                                                 {"revision", "5"},
                                                 {"deleted", true},
                                                 {"value", nullptr}}}}});
    // The list has to be present even when nothing was rejected; a row below erases it and expects
    // a refusal.
    reply["rejected"] = Json::array();
    return reply;
}

// The class is declared in a .cpp file, so its moc output is included at the end of this file;
// without that include the Q_OBJECT members would have no definition.
class PreferenceReplyTest : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<QString>("refused");
        const QString envelope = QStringLiteral("Map sync account or response could not be verified.");
        const QString revision = QStringLiteral("Invalid synced revision.");
        const QString incomplete = QStringLiteral("Incomplete map operation results.");
        // Builds a new reply for each row, so a change cannot leak into the next one, and stores
        // it as encoded bytes.
        const auto row = [](const char* name, const std::function<void(Json&)>& change, bool upload,
                            const QString& refused) {
            Json reply = upload ? uploadReply() : pullReply();
            change(reply);
            QTest::newRow(name) << encodeJson(reply) << upload << refused;
        };
        const auto same = [](Json&) {};

        row("a pull", same, false, "");
        row(
            "user id as a number", [](Json& r) { r["website_user_id"] = 7; }, false, envelope);
        row(
            "another user id", [](Json& r) { r["website_user_id"] = "8"; }, false, envelope);
        row(
            "version 2", [](Json& r) { r["version"] = 2; }, false, envelope);
        row(
            "cursor with a leading zero", [](Json& r) { r["cursor"] = "010"; }, false, envelope);
        row(
            "cursor with a sign", [](Json& r) { r["cursor"] = "+10"; }, false, envelope);
        // This is 2^63, one more than a signed 64-bit integer holds. The largest that fits,
        // 9223372036854775807, is accepted in a later row.
        row(
            "cursor above 64 bits", [](Json& r) { r["cursor"] = "9223372036854775808"; }, false, envelope);
        row(
            "has_more not a bool", [](Json& r) { r["has_more"] = 0; }, false, envelope);
        // 500 entries are accepted and 501 refuse the whole reply. Revision 3 stays below the
        // cursor and the assets differ, so the count alone decides.
        row(
            "500 entries",
            [](Json& r) {
                r["entries"] = Json::array();
                for (int asset = 1; asset <= 500; ++asset)
                    r["entries"].push_back(favourite(asset, "3"));
            },
            false, "");
        row(
            "501 entries",
            [](Json& r) {
                r["entries"] = Json::array();
                for (int asset = 1; asset <= 501; ++asset)
                    r["entries"].push_back(favourite(asset, "3"));
            },
            false, envelope);
        // Returns a change that fills the list with `count` distinct keys, "client:5:1" onwards.
        // None of them equals the "account:1" of the baseline entry, so the duplicate check stays
        // out of the way of the limit.
        const auto unavailable = [](int count) {
            return [count](Json& r) {
                r["unavailable"] = Json::array();
                for (int asset = 1; asset <= count; ++asset)
                    r["unavailable"].push_back(
                        Json{{"kind", "favourite"}, {"key", "client:5:" + std::to_string(asset)}});
            };
        };
        row("20,000 unavailable", unavailable(20000), false, "");
        row("20,001 unavailable", unavailable(20001), false, envelope);
        // A revision equal to the cursor is still allowed, here at the top of the 64-bit range.
        row(
            "entry at the cursor, 19 digits",
            [](Json& r) {
                r["cursor"] = "9223372036854775807";
                r["entries"] = Json::array({favourite(1, "9223372036854775807")});
            },
            false, "");
        // The two numbers differ in their last digit alone. As doubles both would round to 2^63
        // and look equal, so this row holds the comparison to exact integers.
        row(
            "entry past the cursor, 19 digits",
            [](Json& r) {
                r["cursor"] = "9223372036854775806";
                r["entries"] = Json::array({favourite(1, "9223372036854775807")});
            },
            false, revision);
        // The second copy has revision 5, well under cursor 10, so what is refused is the repeated
        // item, though the sentence speaks of the revision.
        row(
            "the same item twice", [](Json& r) { r["entries"].push_back(favourite(1, "5")); }, false, revision);
        row(
            "an item also unavailable",
            [](Json& r) {
                r["unavailable"] = Json::array({Json{{"kind", "favourite"}, {"key", "account:1"}}});
            },
            false, "Duplicate map availability.");
        // "account:2" is not among the entries, so the repetition within the list itself is what
        // counts; the row before covers an overlap with the entries.
        row(
            "unavailable twice",
            [](Json& r) {
                r["unavailable"] = Json::array({Json{{"kind", "favourite"}, {"key", "account:2"}},
                                                Json{{"kind", "favourite"}, {"key", "account:2"}}});
            },
            false, "Duplicate map availability.");
        row(
            "unavailable with a third member",
            [](Json& r) {
                r["unavailable"] = Json::array({Json{{"kind", "favourite"}, {"key", "account:2"}, {"why", "gone"}}});
            },
            false, "Invalid unavailable map item.");
        row(
            "an item with a sixth member", [](Json& r) { r["entries"][0]["note"] = ""; }, false,
            "Invalid synced map preference.");
        // A malformed key refuses the whole reply, unlike a value that breaks its own rules, which
        // costs just that item.
        row(
            "an item with a bad key", [](Json& r) { r["entries"][0]["key"] = "account:01"; }, false,
            "Invalid map preference scope.");
        // With no operations sent, the upload members are not looked at, even when they have the
        // wrong types.
        row(
            "a pull with upload members",
            [](Json& r) {
                r["acknowledged_op_ids"] = "anything";
                r["conflicts"] = 3;
            },
            false, "");

        row("two acknowledgements and a conflict", same, true, "");
        row(
            "no rejected member", [](Json& r) { r.erase("rejected"); }, true, "Missing map operation results.");
        // Operation 2 is taken out of both the id list and the revisions, which leaves it without
        // an outcome while 1 and 3 still have theirs.
        row(
            "one acknowledgement fewer",
            [](Json& r) {
                r["acknowledged_op_ids"] = Json::array({op(1)});
                r["acknowledged_revisions"] = Json{{op(1), "8"}};
            },
            true, incomplete);
        // Operation 2 is still listed as acknowledged, but with neither a revision nor a rejection
        // that does not count as a result.
        row(
            "an acknowledgement without revision", [](Json& r) { r["acknowledged_revisions"].erase(op(2)); }, true,
            incomplete);
        row(
            "an operation not sent", [](Json& r) { r["acknowledged_op_ids"][1] = itemUuid(999).toStdString(); }, true,
            "Unexpected map acknowledgement.");
        row(
            "an acknowledgement twice", [](Json& r) { r["acknowledged_op_ids"].push_back(op(1)); }, true,
            "Unexpected map acknowledgement.");
        row(
            "revision 0", [](Json& r) { r["acknowledged_revisions"][op(1)] = "0"; }, true,
            "Invalid acknowledged revision.");
        row(
            "a revision for an unacknowledged operation", [](Json& r) { r["acknowledged_revisions"][op(3)] = "9"; },
            true, "Invalid acknowledged revision.");
        // Operation 1 keeps its revision 8 here, and an operation cannot have both a revision and
        // a rejection.
        row(
            "rejected and given a revision",
            [](Json& r) {
                r["rejected"] = Json::array({Json{{"op_id", op(1)}, {"reason", "unavailable"}}});
            },
            true, "Invalid rejected map edit.");
        row(
            "rejected for another reason",
            [](Json& r) {
                r["acknowledged_revisions"].erase(op(1));
                r["rejected"] = Json::array({Json{{"op_id", op(1)}, {"reason", "quota"}}});
            },
            true, "Invalid rejected map edit.");
        // A rejected operation stays in acknowledged_op_ids; the rejection takes the place of its
        // revision. So 1 is rejected, 2 is at revision 9 and 3 is a conflict, which is complete.
        row(
            "rejected as unavailable",
            [](Json& r) {
                r["acknowledged_revisions"].erase(op(1));
                r["rejected"] = Json::array({Json{{"op_id", op(1)}, {"reason", "unavailable"}}});
            },
            true, "");
        // Moving the conflict to operation 1 also leaves operation 3 without a result, yet the bad
        // conflict is the fault reported.
        row(
            "a conflict for an acknowledged operation", [](Json& r) { r["conflicts"][0]["op_id"] = op(1); }, true,
            "Invalid map conflict.");
        row(
            "a conflict of another key", [](Json& r) { r["conflicts"][0]["entry"]["key"] = itemUuid(9).toStdString(); },
            true, "Conflict item mismatch.");
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, upload);
        QFETCH(QString, refused);
        QString message;
        try {
            // The operation list tells parse which answer to expect: three operations for an
            // upload, an empty list for a pull. An accepted reply leaves `message` empty, which is
            // what a row with an empty `refused` compares with.
            NativePreferencesReply::parse(decodeOrderedJson(reply), 7, upload ? sentOperations() : QList<OrderedJson>{},
                                          originPreferencesReply);
        } catch (const NativePreferencesFormatError& error) {
            message = error.message();
        }
        QCOMPARE(message, refused);
    }

    void itemBreakingOnlyItsValueRulesIsSetAside()
    {
        // Key "account:2" with asset_id "3" is well formed but contradicts itself. Such an item
        // lands in `unusable` under "kind|key" with the sentence as its value, while the good
        // entry and the cursor come through.
        Json reply = pullReply();
        Json poisoned = favourite(2, "6");
        poisoned["value"]["asset_id"] = "3";
        reply["entries"].push_back(poisoned);
        const NativePreferencesReply parsed = NativePreferencesReply::parse(OrderedJson(reply), 7, {}, originPreferencesReply);
        QCOMPARE(parsed.entries.size(), 1);
        QCOMPARE(parsed.entries.first().key, QStringLiteral("account:1"));
        QCOMPARE(parsed.unusable.value(QStringLiteral("favourite|account:2")),
                 QStringLiteral("Synced item scope mismatch."));
        QCOMPARE(parsed.cursor, QStringLiteral("10"));
    }

    void outcomesAreRead()
    {
        // Operations 1 and 2 must come back as acknowledged, and operation 3 as a conflict that
        // carries the stored revision 5.
        const NativePreferencesReply parsed =
            NativePreferencesReply::parse(OrderedJson(uploadReply()), 7, sentOperations(), originPreferencesReply);
        QCOMPARE(parsed.acknowledged, (QSet<QString>{QString::fromStdString(op(1)), QString::fromStdString(op(2))}));
        QCOMPARE(parsed.revisions.value(QString::fromStdString(op(2))), QStringLiteral("9"));
        QCOMPARE(parsed.conflicts.value(QString::fromStdString(op(3))).revision, QStringLiteral("5"));
    }
};

} // namespace

// The class is local to this file, so callers get it as a plain QObject that they own.
std::unique_ptr<QObject> makePreferenceReplyTest()
{
    return std::make_unique<PreferenceReplyTest>();
}

} // namespace vantorel

#include "test_native_preferences_reply.moc"
