/*
 * Feeds small JSON texts to the online pre-start client's readers and checks, and compares what
 * comes back or is thrown. Each test is a pair of slots: the `_data` slot fills a table, and Qt
 * Test then runs the partner once per row, which fetches the cells by name. Most reply tables
 * start from one complete, valid reply and lay a few members over it, so a row shows the effect of
 * just those members. A readable row brings a function that judges the model, an unreadable one
 * expects an exception. No state passes between rows, so rows can be added or reordered freely.
 */
#include "online_prestart_tests.h"

#include "core/json.h"
#include "prestart/api/online_prestart_api.h"

#include <QTest>

#include <functional>

using namespace vantorel;

namespace {

using StateCheck = std::function<bool(const OnlinePrestartState&)>;
using SnapshotCheck = std::function<bool(const OnlinePrestartCurrentSessionSnapshot&)>;
using PreparationCheck = std::function<bool(const OnlinePrestartPreparation&)>;
using ReceiptCheck = std::function<bool(const OnlinePrestartSubmission&)>;

/// `base` with the members of `extra` laid over it; a null member removes the key.
Json jsonWithMembers(Json base, const char* extra)
{
    // The parsed members stay in a named local because `items()` refers to the object it is called
    // on and must not outlive it. `base` is a copy, so laying members over it leaves the caller's
    // value alone. The overlay is shallow: a nested object or list in `extra` replaces the old one
    // whole.
    const Json members = decodeJson(QByteArrayView(extra));
    for (const auto& [key, value] : members.items()) {
        // Example: `{"asset_id": null}` over the ready state yields a reply with no `asset_id` key
        // at all, which is how the rows for missing members are written. Erasing a key that is not
        // there does nothing.
        if (value.is_null())
            base.erase(key);
        else
            base[key] = value;
    }
    return base;
}

/// Like jsonWithMembers, but a null member stays as a JSON null.
Json jsonWithValues(Json base, const char* extra)
{
    // Example: `{"state": null}` leaves the key present with a null value, so the reader meets an
    // explicit null and not a missing key. The preparation and receipt tables rely on this
    // difference.
    const Json members = decodeJson(QByteArrayView(extra));
    for (const auto& [key, value] : members.items())
        base[key] = value;
    return base;
}

// The valid state that the state and sign-out tables modify. It has no `can_sign_out`,
// `can_abandon`, `signed_out` or `requires_live_confirmation`, so a row that does not add them
// sees how the reader treats their absence.
Json readyStateJson()
{
    return Json::parse(R"({"asset_id": 7, "status": "READY_TO_USE", "history_id": 31,
        "client_uuid": "0f8fad5b-d9cb-469f-a165-70867728950e", "observed_at": "2026-03-01T10:00:00Z"})");
}

// The valid preparation that its table modifies. Several details are there for the checks: the
// questions are listed out of order, one observer has a null name, the client has an id but no
// name, the server time carries an offset, and `requires_full_questions` is left out. Changing any
// of them changes what the first two rows prove.
Json preparationReply()
{
    // In a raw string the `\/` reaches the JSON parser as written, and the parser turns this
    // escape into a plain slash. The document row therefore expects the address without
    // backslashes.
    return Json::parse(R"({
        "asset": {"id": 7, "asset_reference": "EX-07", "asset_name": "Excavator", "client_id": 4, "site_name": "North"},
        "guides": [{"id": 3, "title": "Daily", "signature_required": true, "meter_type_to_update_kms": "odometer",
            "questions": [{"id": 12, "order": 2, "question_title": "Tyres"}, {"id": 11, "order": 1, "question_title": "Oil",
                           "required_to_be_yes": true}],
            "documents": [{"id": 9, "document_url": "https:\/\/example.test/sop.pdf", "document_title": "SOP"}]}],
        "observers": [{"id": 5, "full_name": "Ann"}, {"id": 6, "full_name": null}],
        "server_time": "2026-03-01T10:00:00+10:00", "phase": "checklist",
        "state": {"asset_id": 7, "status": "ENABLED_IGNITION_OFF"},
        "can_submit": true, "capture_token": "cap-1", "expires_at": "2026-03-01T00:10:00Z"})");
}

// The valid receipt that its table modifies. It has `outcome` but no `computed_outcome`, so the
// unmodified reply also covers the fallback from the second to the first.
Json receiptReply()
{
    return Json::parse(R"({"id": 41, "client_uuid": "0f8fad5b-d9cb-469f-a165-70867728950e", "outcome": "success",
        "state": {"asset_id": 7, "status": "READY_TO_USE"},
        "answers": [{"answer_id": 101, "question_id": 11, "answer_index": 0}]})");
}

// Builds the expected moments. The text should end in a zone such as `Z`: without one Qt would
// take it as local time and the result would shift with the machine's time zone.
QDateTime utcAt(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs).toUTC();
}

} // namespace

// `addColumn` and `QFETCH` move cells through Qt's metatype system, so the check functions are
// declared to it. The macro specialises a Qt template and has to stand outside every namespace,
// which is why these lines follow the unnamed one.
Q_DECLARE_METATYPE(StateCheck)
Q_DECLARE_METATYPE(SnapshotCheck)
Q_DECLARE_METATYPE(PreparationCheck)
Q_DECLARE_METATYPE(ReceiptCheck)

/// The reply models and value readers of the online pre-start client, one rule per row, and
/// the small routines beside them.
class TestOnlinePrestartModels : public QObject
{
    Q_OBJECT

private slots:
    // Rows for the integer reader: a JSON integer or a string holding a whole decimal number gives
    // a value, everything else in the table gives an empty optional and no exception.
    void integerReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("an integer") << QByteArray("42") << std::optional<qint64>(42);
        QTest::newRow("a negative integer") << QByteArray("-3") << std::optional<qint64>(-3);
        QTest::newRow("a decimal string") << QByteArray(R"("17")") << std::optional<qint64>(17);
        QTest::newRow("a signed decimal string") << QByteArray(R"("-17")") << std::optional<qint64>(-17);
        QTest::newRow("a string that is no number") << QByteArray(R"("17a")") << std::optional<qint64>();
        QTest::newRow("an empty string") << QByteArray(R"("")") << std::optional<qint64>();
        // Twenty digits, while the largest signed 64-bit value has nineteen. The result has to be
        // empty, not a wrapped or clamped number.
        QTest::newRow("a string beyond 64 bits") << QByteArray(R"("99999999999999999999")") << std::optional<qint64>();
        // JSON keeps `1.0` as a floating-point number, so it is refused even though its value is
        // whole.
        QTest::newRow("a decimal number") << QByteArray("1.0") << std::optional<qint64>();
        QTest::newRow("a bool") << QByteArray("true") << std::optional<qint64>();
        QTest::newRow("null") << QByteArray("null") << std::optional<qint64>();
    }

    // Column names and types here must match those of the table exactly, since `QFETCH` looks a
    // cell up by the variable's name and checks its type.
    void integerReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, expected);
        QCOMPARE(online_prestart_values::integer(decodeJson(json)), expected);
    }

    // Each row gives one text and two expectations, because the two readers differ only where a
    // date has no zone: `date` falls back to local time and `awareDate` gives nothing.
    void dateReaders_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QDateTime>>("date");
        QTest::addColumn<std::optional<QDateTime>>("awareDate");
        const std::optional<QDateTime> none;
        const QDateTime tenUtc = utcAt("2026-03-01T10:00:00Z");
        QTest::newRow("UTC with Z") << QByteArray(R"("2026-03-01T10:00:00Z")") << std::optional(tenUtc)
                                    << std::optional(tenUtc);
        QTest::newRow("lower-case z") << QByteArray(R"("2026-03-01T10:00:00z")") << std::optional(tenUtc)
                                      << std::optional(tenUtc);
        // 20:00 at +10:00 is 10:00 in UTC, the same moment as the rows above, so all of them can
        // share `tenUtc`.
        QTest::newRow("an offset goes to UTC") << QByteArray(R"("2026-03-01T20:00:00+10:00")") << std::optional(tenUtc)
                                               << std::optional(tenUtc);
        QTest::newRow("an offset without a colon") << QByteArray(R"("2026-03-01T20:00:00+1000")")
                                                   << std::optional(tenUtc) << std::optional(tenUtc);
        // Worked out at run time from the machine's own zone, so the row holds wherever the tests
        // run. A fixed UTC value would pass only in one zone.
        const QDateTime local = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime).toUTC();
        QTest::newRow("no zone reads as local time, aware gives none")
            << QByteArray(R"("2026-03-01T10:00:00")") << std::optional(local) << none;
        QTest::newRow("not a date") << QByteArray(R"("yesterday")") << none << none;
        // The raw string passes `\n` on as a JSON escape, so the decoded text has a real line feed
        // before the `Z`. Both readers have to give nothing: the text neither counts as having a
        // zone nor falls back to local time.
        QTest::newRow("a zone after a line feed is no zone")
            << QByteArray(R"("2026-03-01T10:00:00\nZ")") << none << none;
        QTest::newRow("a number") << QByteArray("1700000000") << none << none;
        QTest::newRow("null") << QByteArray("null") << none << none;
    }

    // Both readers get the same decoded value, so a row also shows that they agree or differ as
    // intended.
    void dateReaders()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QDateTime>, date);
        QFETCH(std::optional<QDateTime>, awareDate);
        const Json value = decodeJson(json);
        QCOMPARE(online_prestart_values::date(value), date);
        QCOMPARE(online_prestart_values::awareDate(value), awareDate);
    }

    // Rows lay members over the ready state, where a null member means the key is absent. The
    // table separates members that make the whole state unreadable, such as a wrongly typed name,
    // from flags that quietly fall back to a default.
    void stateReading_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<StateCheck>("check");
        // `check` may be left out only for unreadable rows. Its default is an empty function, and
        // calling one throws `std::bad_function_call`, so a row marked readable must bring a
        // check. The cells are streamed in the order the columns were added.
        const auto row = [](const char* name, const char* members, bool readable, StateCheck check = {}) {
            QTest::newRow(name) << QByteArray(members) << readable << check;
        };
        row("the plain state", "{}", true, [](const OnlinePrestartState& s) {
            return s.assetId == 7 && s.status == "READY_TO_USE" && s.historyId == 31 && !s.isError()
                && s.observedAt == utcAt("2026-03-01T10:00:00Z");
        });
        row("an asset id as a decimal string", R"({"asset_id": "7"})", true,
            [](const OnlinePrestartState& s) { return s.assetId == 7; });
        row("no asset id", R"({"asset_id": null})", false);
        row("an asset id that is no integer", R"({"asset_id": "seven"})", false);
        row("no status", R"({"status": null})", false);
        row("an empty status", R"({"status": ""})", false);
        row("a status that is no string", R"({"status": 3})", false);
        // Status words are not held to a fixed list: a new word from the server still reads, is
        // kept unchanged and does not count as an error.
        row("an unknown status word is kept", R"({"status": "SOMETHING_NEW"})", true,
            [](const OnlinePrestartState& s) { return s.status == "SOMETHING_NEW" && !s.isError(); });
        row("ERROR is an error", R"({"status": "ERROR"})", true, [](const OnlinePrestartState& s) { return s.isError(); });
        row("COMMAND_FAILED is an error", R"({"status": "COMMAND_FAILED"})", true,
            [](const OnlinePrestartState& s) { return s.isError(); });
        row("a client uuid that is no string", R"({"client_uuid": 5})", false);
        row("an operator name that is no string", R"({"operator_name": ["Ann"]})", false);
        row("a block reason that is no string", R"({"block_reason": true})", false);
        row("a block code that is no string", R"({"block_code": 1})", false);
        row("asset html that is no string", R"({"asset_html": 1})", false);
        row("asset html that is a string", R"({"asset_html": "<b>EX</b>"})", true,
            [](const OnlinePrestartState& s) { return s.assetHtml == QStringLiteral("<b>EX</b>"); });
        row("a numeric pre-start status becomes text", R"({"pre_start_status": 3})", true,
            [](const OnlinePrestartState& s) { return s.preStartStatus == QStringLiteral("3"); });
        // The string `"true"` is not the boolean true, so the flag stays off. Reading does not
        // fail over it, unlike over a wrongly typed text member.
        row("signed out only when true", R"({"signed_out": "true"})", true,
            [](const OnlinePrestartState& s) { return !s.signedOut; });
        row("can sign out when true", R"({"can_sign_out": true})", true,
            [](const OnlinePrestartState& s) { return s.canSignOut && !s.canAbandon; });
        // Ignition has three values: on, off and unknown. The number 1 becomes unknown, while a
        // real `false` in the next row is a known off, so callers must not treat an empty value as
        // off.
        row("ignition that is no bool is unknown", R"({"ignition_on": 1})", true,
            [](const OnlinePrestartState& s) { return !s.ignitionOn.has_value(); });
        row("ignition off", R"({"ignition_on": false})", true,
            [](const OnlinePrestartState& s) { return s.ignitionOn == std::optional<bool>(false); });
        // This flag defaults to on, the opposite of the sign-out flags. The three rows show a
        // missing key giving true, `false` giving false and the number 0 giving true, so a
        // malformed value cannot switch the confirmation off.
        row("no live confirmation key requires it", "{}", true,
            [](const OnlinePrestartState& s) { return s.requiresLiveConfirmation; });
        row("live confirmation off only when false", R"({"requires_live_confirmation": false})", true,
            [](const OnlinePrestartState& s) { return !s.requiresLiveConfirmation; });
        row("live confirmation on for anything but false", R"({"requires_live_confirmation": 0})", true,
            [](const OnlinePrestartState& s) { return s.requiresLiveConfirmation; });
        // The local-time fallback is not used for this moment: without a zone the field is empty,
        // yet the state as a whole still reads.
        row("an immobilisation time without a zone reads as none",
            R"({"immobilisation_confirmed_at": "2026-03-01T10:00:00"})", true,
            [](const OnlinePrestartState& s) { return !s.immobilisationConfirmedAt.has_value(); });
        row("an immobilisation time with a zone",
            R"({"immobilisation_confirmed_at": "2026-03-01T10:00:00Z"})", true, [](const OnlinePrestartState& s) {
                return s.immobilisationConfirmedAt == std::optional(utcAt("2026-03-01T10:00:00Z"));
            });
        // A `current_session` that is present has to be an object. A string there fails the whole
        // state and is not treated as no session.
        row("a current session that is no object", R"({"current_session": "x"})", false);
        row("a current session", R"({"current_session": {"asset_id": 7, "history_id": 31}})", true,
            [](const OnlinePrestartState& s) { return s.currentSession && s.currentSession->historyId == 31; });
    }

    // Unreadable rows return before `check` is touched, because it is empty for them. The macro
    // wants `OnlinePrestartFormatError` or a type derived from it, so another kind of exception
    // fails the row.
    void stateReading()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, readable);
        QFETCH(StateCheck, check);
        const Json json = jsonWithMembers(readyStateJson(), members.constData());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(OnlinePrestartFormatError, OnlinePrestartState::fromJson(json));
            return;
        }
        QVERIFY(check(OnlinePrestartState::fromJson(json)));
    }

    // Written with try and catch because the message is compared too, while
    // `QVERIFY_THROWS_EXCEPTION` looks only at the type. If nothing is thrown, `QFAIL` ends the
    // test.
    void stateOfAListIsNoObject()
    {
        try {
            OnlinePrestartState::fromJson(Json::array());
            QFAIL("a list read as a state");
        } catch (const OnlinePrestartFormatError& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Expected a JSON object."));
        }
    }

    // Rows are whole snapshots, not changes to a base reply. The rule under test is that session
    // and state come together or not at all, and that a pair agrees on asset, history and client
    // uuid.
    void currentSessionSnapshot_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<SnapshotCheck>("check");
        const auto row = [](const char* name, const char* json, bool readable, SnapshotCheck check = {}) {
            QTest::newRow(name) << QByteArray(json) << readable << check;
        };
        row("both null hold neither", R"({"server_time": "2026-03-01T10:00:00Z", "current_session": null, "state": null})",
            true, [](const OnlinePrestartCurrentSessionSnapshot& s) {
                return !s.session && !s.state && s.serverTime == utcAt("2026-03-01T10:00:00Z");
            });
        row("both absent hold neither", R"({"server_time": "2026-03-01T10:00:00Z"})", true,
            [](const OnlinePrestartCurrentSessionSnapshot& s) { return !s.session && !s.state; });
        // The server time is required even when there is no session and no state to go with it.
        row("no server time", R"({"current_session": null, "state": null})", false);
        row("a session without a state",
            R"({"server_time": "2026-03-01T10:00:00Z", "current_session": {"asset_id": 7, "history_id": 31}, "state": null})",
            false);
        row("a state without a session",
            R"({"server_time": "2026-03-01T10:00:00Z", "current_session": null, "state": {"asset_id": 7, "status": "READY_TO_USE"}})",
            false);
        // Both sides carry 7, 31 and `u1`, so the pair is accepted. The null `asset_name` reads as
        // an empty string and does not make the session unreadable.
        row("matching session and state",
            R"({"server_time": "2026-03-01T10:00:00Z",
                "current_session": {"asset_id": 7, "history_id": 31, "client_uuid": "u1", "asset_name": null, "can_open": true},
                "state": {"asset_id": 7, "history_id": 31, "client_uuid": "u1", "status": "READY_TO_USE"}})",
            true, [](const OnlinePrestartCurrentSessionSnapshot& s) {
                return s.session && s.state && s.session->canOpen && s.session->assetName.isEmpty()
                    && s.session->clientUuid == QStringLiteral("u1");
            });
        // Only the history differs, 31 against 32, and the next two rows likewise change one value
        // each: `u1` against `u2`, then asset 7 against 8. Every one of these mismatches has to be
        // enough on its own.
        row("a state of another history",
            R"({"server_time": "2026-03-01T10:00:00Z", "current_session": {"asset_id": 7, "history_id": 31, "client_uuid": "u1"},
                "state": {"asset_id": 7, "history_id": 32, "client_uuid": "u1", "status": "READY_TO_USE"}})",
            false);
        row("a state of another uuid",
            R"({"server_time": "2026-03-01T10:00:00Z", "current_session": {"asset_id": 7, "history_id": 31, "client_uuid": "u1"},
                "state": {"asset_id": 7, "history_id": 31, "client_uuid": "u2", "status": "READY_TO_USE"}})",
            false);
        row("a state of another asset",
            R"({"server_time": "2026-03-01T10:00:00Z", "current_session": {"asset_id": 7, "history_id": 31},
                "state": {"asset_id": 8, "history_id": 31, "status": "READY_TO_USE"}})",
            false);
        // Session and state agree here, both with 0, so the refusal cannot come from a mismatch: a
        // history id of 0 is itself not accepted.
        row("a session with a history id of 0",
            R"({"server_time": "2026-03-01T10:00:00Z", "current_session": {"asset_id": 7, "history_id": 0},
                "state": {"asset_id": 7, "history_id": 0, "status": "READY_TO_USE"}})",
            false);
        row("a session whose reference is no string",
            R"({"server_time": "2026-03-01T10:00:00Z", "current_session": {"asset_id": 7, "history_id": 31, "asset_reference": 7},
                "state": {"asset_id": 7, "history_id": 31, "status": "READY_TO_USE"}})",
            false);
    }

    // Decodes before the branch, so text that is not valid JSON would fail the row outside the
    // expected-exception macro and could not pass as a refusal by the model.
    void currentSessionSnapshot()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(SnapshotCheck, check);
        const Json value = decodeJson(json);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(OnlinePrestartFormatError, OnlinePrestartCurrentSessionSnapshot::fromJson(value));
            return;
        }
        QVERIFY(check(OnlinePrestartCurrentSessionSnapshot::fromJson(value)));
    }

    // Rows lay members over the full preparation, and nulls stay in place. Missing guides are
    // tolerated, but asset, state, phase and server time have to be there.
    void preparationReading_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<PreparationCheck>("check");
        const auto row = [](const char* name, const char* members, bool readable, PreparationCheck check = {}) {
            QTest::newRow(name) << QByteArray(members) << readable << check;
        };
        // Some expected values are derived from the reply. Its server time, 10:00 at +10:00,
        // becomes 00:00 UTC. The client text is `4` because only `client_id` is given. Full
        // questions are required because the key is absent, and the observer with a null name is
        // kept with an empty one.
        row("the whole preparation", "{}", true, [](const OnlinePrestartPreparation& p) {
            return p.asset.id == 7 && p.asset.reference == "EX-07" && p.asset.site == QStringLiteral("North")
                && p.asset.client == QStringLiteral("4") && p.asset.clientId == 4
                && p.serverTime == utcAt("2026-03-01T00:00:00Z") && p.phase == OnlinePrestartPhase::checklist
                && p.state.status == "ENABLED_IGNITION_OFF" && p.canSubmit && p.requiresFullQuestions
                && p.captureToken == QStringLiteral("cap-1") && p.expiresAt == std::optional(utcAt("2026-03-01T00:10:00Z"))
                && p.observers.size() == 2 && p.observers[1].name.isEmpty();
        });
        // The reply lists question 12 with order 2 before question 11 with order 1, so the
        // expected sequence 11, 12 shows sorting by `order`. The questions and documents do not
        // name their guide in the JSON; the reader has to copy the 3 from the guide around them.
        row("the checklist's questions go by order and keep their guide", "{}", true, [](const OnlinePrestartPreparation& p) {
            const GuideBundle& bundle = p.guides.at(0);
            return bundle.guide.name == QStringLiteral("Daily") && bundle.guide.signatureRequired
                && bundle.guide.meterTypeToUpdateKms == "odometer" && bundle.questions.size() == 2
                && bundle.questions[0].id == 11 && bundle.questions[0].guideId == 3 && bundle.questions[0].requiredToBeYes
                && bundle.questions[1].id == 12 && bundle.documents.size() == 1 && bundle.documents[0].guideId == 3
                && bundle.documents[0].url == "https://example.test/sop.pdf";
        });
        // One row per remaining phase word; the base reply already covers `checklist`.
        for (const auto& [word, phase] : {std::pair{"in_use", OnlinePrestartPhase::inUse},
                                          std::pair{"take_over", OnlinePrestartPhase::takeOver},
                                          std::pair{"blocked", OnlinePrestartPhase::blocked}}) {
            const QByteArray members = QByteArray(R"({"phase": ")") + word + "\"}";
            // `phase` is captured by value because the check runs later, in the test slot, when
            // the loop and its list are gone. `addRow` is used since the row name is formatted
            // from the word.
            QTest::addRow("phase %s", word) << members << true
                                            << PreparationCheck([phase](const OnlinePrestartPreparation& p) {
                                                   return p.phase == phase;
                                               });
        }
        // The phase has no default: the word `done` and a null are both refused, where an unknown
        // status word in a state would be kept.
        row("the phase done", R"({"phase": "done"})", false);
        row("no phase", R"({"phase": null})", false);
        row("no state", R"({"state": null})", false);
        row("no asset", R"({"asset": null})", false);
        row("no server time", R"({"server_time": null})", false);
        row("a server time that is no date", R"({"server_time": "soon"})", false);
        // A null list reads as an empty one, but in the next row a list holding something other
        // than an object is refused, so a broken guide is not silently dropped.
        row("guides null are none", R"({"guides": null})", true,
            [](const OnlinePrestartPreparation& p) { return p.guides.isEmpty(); });
        row("a guide that is no object", R"({"guides": [3]})", false);
        // Observer ids must be JSON integers. This is stricter than the selected template id
        // further down, where the string `"3"` reads as 3.
        row("an observer id as a string", R"({"observers": [{"id": "5", "full_name": "Ann"}]})", false);
        row("an observer without an id", R"({"observers": [{"full_name": "Ann"}]})", false);
        // The two flags lean opposite ways: full questions are required unless the value is
        // `false`, while submitting is allowed only when it is `true`. The string `"yes"`
        // therefore does not allow it.
        row("full questions unless false", R"({"requires_full_questions": false})", true,
            [](const OnlinePrestartPreparation& p) { return !p.requiresFullQuestions; });
        row("can submit only when true", R"({"can_submit": "yes"})", true,
            [](const OnlinePrestartPreparation& p) { return !p.canSubmit; });
        row("a template id as a string", R"({"selected_template_id": "3"})", true,
            [](const OnlinePrestartPreparation& p) { return p.selectedTemplateId == 3; });
        row("a capture token that is no string", R"({"capture_token": 5})", false);
        row("a pin pass", R"({"pin_session": "pass-1", "account_website_user_id": 88})", true,
            [](const OnlinePrestartPreparation& p) {
                return p.pinSession == QStringLiteral("pass-1") && p.accountWebsiteUserId == 88;
            });
    }

    // The expected type is `std::exception`, wider than in the state test, so a refusal by any
    // exception derived from it satisfies an unreadable row.
    void preparationReading()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, readable);
        QFETCH(PreparationCheck, check);
        const Json json = jsonWithValues(preparationReply(), members.constData());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(std::exception, OnlinePrestartPreparation::fromJson(json));
            return;
        }
        QVERIFY(check(OnlinePrestartPreparation::fromJson(json)));
    }

    // Rows for the reply to a kiosk PIN. The operator id has to be a positive JSON integer, and
    // the pin pass has to be non-empty, without blanks and at most 4096 characters long.
    void kioskPinAuthentication_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("fullName");
        QTest::newRow("a named operator") << QByteArray(R"({"operator": {"website_user_id": 9, "full_name": "Bo"}, "pin_session": "p!~"})")
                                          << true << QStringLiteral("Bo");
        // A name made only of blanks is replaced by `Operator` and the id, here `Operator 9`. A
        // missing name, further down, is refused instead.
        QTest::newRow("a blank name") << QByteArray(R"({"operator": {"website_user_id": 9, "full_name": "  "}, "pin_session": "p"})")
                                      << true << QStringLiteral("Operator 9");
        QTest::newRow("an id as a string") << QByteArray(R"({"operator": {"website_user_id": "9", "full_name": "Bo"}, "pin_session": "p"})")
                                           << false << QString();
        QTest::newRow("an id of 0") << QByteArray(R"({"operator": {"website_user_id": 0, "full_name": "Bo"}, "pin_session": "p"})")
                                    << false << QString();
        QTest::newRow("no name") << QByteArray(R"({"operator": {"website_user_id": 9}, "pin_session": "p"})") << false
                                 << QString();
        QTest::newRow("an empty pin pass") << QByteArray(R"({"operator": {"website_user_id": 9, "full_name": "Bo"}, "pin_session": ""})")
                                           << false << QString();
        QTest::newRow("a pin pass with a blank")
            << QByteArray(R"({"operator": {"website_user_id": 9, "full_name": "Bo"}, "pin_session": "a b"})") << false
            << QString();
        // Both sides of the length limit: 4096 letters are accepted, and the same text with one
        // more `k` is refused.
        const QByteArray longest(4096, 'k');
        QTest::newRow("a pin pass of 4096 characters")
            << QByteArray(R"({"operator": {"website_user_id": 9, "full_name": "Bo"}, "pin_session": ")") + longest + "\"}"
            << true << QStringLiteral("Bo");
        QTest::newRow("a pin pass of 4097 characters")
            << QByteArray(R"({"operator": {"website_user_id": 9, "full_name": "Bo"}, "pin_session": ")") + longest + "k\"}"
            << false << QString();
    }

    // Each readable row uses operator id 9, so that value is fixed here and has no column. A
    // readable row with another id would need one.
    void kioskPinAuthentication()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, fullName);
        const Json value = decodeJson(json);
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(OnlinePrestartFormatError, KioskPinAuthentication::fromJson(value));
            return;
        }
        const KioskPinAuthentication read = KioskPinAuthentication::fromJson(value);
        QCOMPARE(read.websiteUserId, qint64(9));
        QCOMPARE(read.fullName, fullName);
    }

    // Rows lay members over the receipt, with nulls kept. Id, client uuid, outcome and state are
    // required; the answers may be null.
    void receiptReading_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<ReceiptCheck>("check");
        const auto row = [](const char* name, const char* members, bool readable, ReceiptCheck check = {}) {
            QTest::newRow(name) << QByteArray(members) << readable << check;
        };
        // `computedOutcome` is expected to be `success` although the reply holds only `outcome`,
        // from which it is filled. The answer's values stand in the order answer id, question id,
        // answer index.
        row("the receipt", "{}", true, [](const OnlinePrestartSubmission& r) {
            return r.id == 41 && r.computedOutcome == "success" && !r.failed() && r.answers.size() == 1
                && r.answers[0] == OnlinePrestartAnswer{101, 11, 0};
        });
        row("no id", R"({"id": null})", false);
        row("an id as a string", R"({"id": "41"})", true, [](const OnlinePrestartSubmission& r) { return r.id == 41; });
        row("no client uuid", R"({"client_uuid": null})", false);
        row("no outcome", R"({"outcome": null})", false);
        row("no state", R"({"state": null})", false);
        // The computed outcome decides `failed()`: `failed` there wins over an `outcome` of
        // `success`, which is kept as received. In the next row only `outcome` says `failed`, and
        // the computed one takes that value over.
        row("a failed computed outcome fails", R"({"computed_outcome": "failed"})", true,
            [](const OnlinePrestartSubmission& r) { return r.failed() && r.outcome == "success"; });
        row("a failed outcome fails", R"({"outcome": "failed"})", true,
            [](const OnlinePrestartSubmission& r) { return r.failed() && r.computedOutcome == "failed"; });
        row("answers null are none", R"({"answers": null})", true,
            [](const OnlinePrestartSubmission& r) { return r.answers.isEmpty(); });
        // An answer must have its `answer_id`, and one bad answer makes the whole receipt
        // unreadable.
        row("an answer without its id", R"({"answers": [{"question_id": 11}]})", false);
        row("an answer that is no object", R"({"answers": [101]})", false);
        // `"101"` and `"2"` read as numbers, while `"x"` leaves the question id empty. Only the
        // answer id is essential, so the other two may be missing without a failure.
        row("answer values as decimal strings, others none",
            R"({"answers": [{"answer_id": "101", "question_id": "x", "answer_index": "2"}]})", true,
            [](const OnlinePrestartSubmission& r) { return r.answers.at(0) == OnlinePrestartAnswer{101, std::nullopt, 2}; });
    }

    // The overlay replaces `answers` as a whole, so a row that gives one answer does not also
    // carry the one from the base receipt.
    void receiptReading()
    {
        QFETCH(QByteArray, members);
        QFETCH(bool, readable);
        QFETCH(ReceiptCheck, check);
        const Json json = jsonWithValues(receiptReply(), members.constData());
        if (!readable) {
            QVERIFY_THROWS_EXCEPTION(OnlinePrestartFormatError, OnlinePrestartSubmission::fromJson(json));
            return;
        }
        QVERIFY(check(OnlinePrestartSubmission::fromJson(json)));
    }

    // Rows for the operator identity. `secrets` says whether the identity may carry a `pin` or a
    // `pin_session`; `accepted` is the expected verdict. An identity in `user` mode may hold
    // nothing but its mode, whatever `secrets` says.
    void operatorCheck_data()
    {
        QTest::addColumn<QByteArray>("identity");
        QTest::addColumn<bool>("secrets");
        QTest::addColumn<bool>("accepted");
        const auto row = [](const char* name, const char* identity, bool secrets, bool accepted) {
            QTest::newRow(name) << QByteArray(identity) << secrets << accepted;
        };
        row("a user", R"({"mode": "user"})", false, true);
        row("a user with anything else", R"({"mode": "user", "operator_id": 3})", true, false);
        row("a user with a pin", R"({"mode": "user", "pin": "1234"})", true, false);
        row("an operator", R"({"mode": "pin", "operator_id": 3})", false, true);
        row("an operator id as a string", R"({"mode": "pin", "operator_id": "3"})", false, false);
        // `3.0` is a floating-point number in JSON, so it fails just as the string `"3"` does. The
        // id has to be a real integer above 0.
        row("an operator id as a decimal", R"({"mode": "pin", "operator_id": 3.0})", false, false);
        row("an operator id of 0", R"({"mode": "pin", "operator_id": 0})", false, false);
        row("an operator without an id", R"({"mode": "pin"})", false, false);
        row("another mode", R"({"mode": "kiosk", "operator_id": 3})", false, false);
        row("no mode", R"({"operator_id": 3})", false, false);
        row("not an object", R"(["user"])", false, false);
        // The same identity twice, with only `secrets` changed: the PIN is accepted when secrets
        // are allowed and refused when they are not.
        row("a pin of four digits with secrets", R"({"mode": "pin", "operator_id": 3, "pin": "1234"})", true, true);
        row("a pin of four digits without secrets", R"({"mode": "pin", "operator_id": 3, "pin": "1234"})", false, false);
        // A PIN is a string of 4 to 12 digits. The rows stand on both sides of each limit: 3
        // refused and 4 accepted, 12 accepted and 13 refused. A letter among the digits or a JSON
        // number in place of the string is refused too.
        row("a pin of three digits", R"({"mode": "pin", "operator_id": 3, "pin": "123"})", true, false);
        row("a pin of twelve digits", R"({"mode": "pin", "operator_id": 3, "pin": "123456789012"})", true, true);
        row("a pin of thirteen digits", R"({"mode": "pin", "operator_id": 3, "pin": "1234567890123"})", true, false);
        row("a pin with a letter", R"({"mode": "pin", "operator_id": 3, "pin": "12a4"})", true, false);
        row("a pin as a number", R"({"mode": "pin", "operator_id": 3, "pin": 1234})", true, false);
        row("a pin pass", R"({"mode": "pin", "operator_id": 3, "pin_session": "pass"})", true, true);
        row("an empty pin pass", R"({"mode": "pin", "operator_id": 3, "pin_session": ""})", true, false);
        // PIN and pin pass exclude each other, even though each is valid alone. The next row shows
        // that a permitted extra entry must be one of these two and cannot be some other key.
        row("both secrets", R"({"mode": "pin", "operator_id": 3, "pin": "1234", "pin_session": "pass"})", true, false);
        row("a third entry that is no secret", R"({"mode": "pin", "operator_id": 3, "name": "Bo"})", true, false);
    }

    // For an accepted identity, returning is the proof: an exception would escape the slot and
    // fail the test. Each refusal has the same text and no status or code, so callers cannot tell
    // from it which rule was broken.
    void operatorCheck()
    {
        QFETCH(QByteArray, identity);
        QFETCH(bool, secrets);
        QFETCH(bool, accepted);
        const Json value = decodeJson(identity);
        if (accepted) {
            OnlinePrestartApi::checkOperator(value, secrets);
            return;
        }
        try {
            OnlinePrestartApi::checkOperator(value, secrets);
            QFAIL("the identity was accepted");
        } catch (const OnlinePrestartException& failure) {
            QCOMPARE(failure.detail(), QStringLiteral("A valid pre-start operator is required."));
            QCOMPARE(failure.status(), std::optional<int>());
            QCOMPARE(failure.code(), std::optional<QString>());
        }
    }

    // Each row pairs a code with the name of the one test on the exception that has to hold for
    // it. An empty name means that none may hold.
    void exceptionCodeTests_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("test");
        QTest::newRow("pin required") << "pin_required" << "pinNeeded";
        QTest::newRow("web session") << "web_session" << "webSessionRefused";
        QTest::newRow("a phase code") << "phase_in_use" << "notYetCompletable";
        // Phase codes are recognised by the prefix `phase_`, so the bare prefix counts. The row
        // with `phase`, which lacks the underscore, does not.
        QTest::newRow("the bare phase prefix") << "phase_" << "notYetCompletable";
        QTest::newRow("capture expired") << "capture_expired" << "captureExpired";
        QTest::newRow("rules changed") << "rules_changed" << "rulesChanged";
        QTest::newRow("already received") << "already_received" << "alreadyReceived";
        QTest::newRow("pin locked") << "pin_locked" << "pinLocked";
        QTest::newRow("screen locked") << "screen_locked" << "screenLocked";
        QTest::newRow("pin not recognised") << "pin_not_recognised" << "pinNotRecognised";
        QTest::newRow("a code of none of them") << "phase" << "";
        QTest::newRow("upper case is another code") << "PIN_REQUIRED" << "";
    }

    void exceptionCodeTests()
    {
        QFETCH(QString, code);
        QFETCH(QString, test);
        // The status is 409 in every row, so the differences between rows come from the code
        // alone.
        const OnlinePrestartException failure(QStringLiteral("Refused."), 409, code);
        const QList<std::pair<QString, bool>> tests{
            {"pinNeeded", failure.pinNeeded()},
            {"webSessionRefused", failure.webSessionRefused()},
            {"notYetCompletable", failure.notYetCompletable()},
            {"captureExpired", failure.captureExpired()},
            {"rulesChanged", failure.rulesChanged()},
            {"alreadyReceived", failure.alreadyReceived()},
            {"pinLocked", failure.pinLocked()},
            {"screenLocked", failure.screenLocked()},
            {"pinNotRecognised", failure.pinNotRecognised()},
        };
        // Checks both directions at once. For `pin_locked`, `pinLocked` has to be true and the
        // other tests false, so two tests answering to the same code would fail the row. The names
        // in the list must be spelled as in the table.
        for (const auto& [name, holds] : tests)
            QVERIFY2(holds == (name == test), qPrintable(name));
        // An exception built from a message alone has no code, and asking it must give false and
        // not fail.
        QVERIFY(!OnlinePrestartException(QStringLiteral("Refused.")).pinNeeded());
    }

    // Rows for when waiting on a sign-out may end: at once for an abandonable state, never at 60 s
    // for one that cannot sign out, and otherwise by a failed command or by elapsed time.
    void signOutWaitOver_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<int>("secondsSinceSent");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("over");
        const auto row = [](const char* name, const char* members, int seconds, bool sent, bool over) {
            QTest::newRow(name) << QByteArray(members) << seconds << sent << over;
        };
        row("an abandonable state", R"({"can_abandon": true})", 0, true, true);
        row("a state that cannot sign out", "{}", 60, true, false);
        // A failed command ends the wait at 0 s only because `signed_out` is also true. Without
        // it, in the next row, 29 s is still too early.
        row("a failed sign-out command", R"({"can_sign_out": true, "signed_out": true, "status": "COMMAND_FAILED"})", 0, true,
            true);
        row("a failed command not signed out waits", R"({"can_sign_out": true, "status": "COMMAND_FAILED"})", 29, true,
            false);
        // The limit is 30 s and includes it: 29 s keeps waiting, 30 s is over.
        row("29 s after sending", R"({"can_sign_out": true})", 29, true, false);
        row("30 s after sending", R"({"can_sign_out": true})", 30, true, true);
        // With no noted sending time there is nothing to measure from, and the wait counts as over
        // and does not run on forever.
        row("no sending time", R"({"can_sign_out": true})", 0, false, true);
    }

    void signOutWaitOver()
    {
        QFETCH(QByteArray, members);
        QFETCH(int, secondsSinceSent);
        QFETCH(bool, sent);
        QFETCH(bool, over);
        const OnlinePrestartState state = OnlinePrestartState::fromJson(jsonWithMembers(readyStateJson(), members.constData()));
        // The current time is passed in as this fixed moment plus the row's seconds. No clock is
        // read, so the 29 s and 30 s rows are exact however slowly the test runs.
        const QDateTime sentAt = utcAt("2026-03-01T10:00:00Z");
        const std::optional<QDateTime> noted = sent ? std::optional(sentAt) : std::nullopt;
        // The qualified name is needed: inside this class the slot of the same name hides the free
        // function being tested.
        QCOMPARE(vantorel::signOutWaitOver(state, noted, sentAt.addSecs(secondsSinceSent)), over);
    }
};

// Lets a runner create the test without seeing its class, and hands over ownership of the object.
// Because the `Q_OBJECT` class is defined in a .cpp, the moc file included below has to come after
// it.
std::unique_ptr<QObject> vantorel::makeOnlinePrestartModelsTest()
{
    return std::make_unique<TestOnlinePrestartModels>();
}

#include "test_online_prestart_models.moc"
