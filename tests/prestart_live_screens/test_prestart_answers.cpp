// What the answers page of one pre-start record reads from which key: the summary rows, the
// answer cards, the documents and the photos, from records as the platform sends them.
#include "prestart_live_screens_tests.h"

#include "support/qml/text_runs.h"

#include "core/json.h"
#include "prestart_screens/answers/prestart_answers_screen.h"

#include <QTest>

#include <ctime>
#include <memory>

namespace vantorel {

namespace {

using prestart_answers::AnswerCard;
using prestart_answers::Content;
using prestart_answers::Operability;

// Marks a row that is missing altogether, which differs from a row that is there with an empty
// value. For the record {} the key "asset" gives this marker, while "started" gives an empty
// string, and the table below expects each of them.
const QString answersAbsent = QStringLiteral("<absent>");

Json answersRecord(const char* text)
{
    return decodeJson(QByteArray(text));
}

// Folds the optional that summaryValue returns into one string, so a single text column in the
// table can state both a value and the lack of a row.
QString answersRow(const Content& content, const QString& key)
{
    return content.summaryValue(key).value_or(answersAbsent);
}

// Runs `check` with the local zone set to `zone`, then puts the zone back.
template <typename Check>
void answersInZone(const char* zone, Check check)
{
    // The old value is copied before it is overwritten. qgetenv gives an empty array both for an
    // unset variable and for an empty one, so the next line records separately whether it was set.
    const QByteArray before = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // The C library keeps the zone it last read, so changing TZ has no dependable effect on local
    // times until tzset reads it again. The same call is needed after the old value is put back.
    tzset();
    // A QCOMPARE that fails inside the lambda returns from the lambda alone, so the lines that
    // restore the zone still run and later tests keep the machine's own zone.
    check();
    if (had)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}

} // namespace

// Qt Test runs each slot once per row of the slot of the same name ending in _data, and once when
// there is none. The class is declared in a source file, so the moc output has to be included at
// the end of that file.
class TestPrestartAnswersKeys : public QObject
{
    Q_OBJECT

private slots:
    // One summary row from a record, with a reader given.
    void summaryRows_data()
    {
        // QFETCH finds a column by its name and type, and the stream operators fill the columns in
        // the order they are added here. A new column therefore has to be added in the same place
        // in the row lambda below.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        // The expected text comes in as a QString because several of them hold an em dash, which
        // Latin-1 lacks. The record stays as bytes and is decoded in the test itself.
        const auto row = [](const char* name, const char* record, const char* key, const QString& shown) {
            QTest::newRow(name) << QByteArray(record) << QString::fromLatin1(key) << shown;
        };
        // The status is looked at before the outcome: the text "0" gives "Not submitted" even
        // though the outcome says failed. The next row has the number 0, which does not count as
        // that status, so there the outcome decides and the value is "Fail".
        row("status text 0 over a failed outcome", R"({"pre_start_status":"0","outcome":"failed"})", "outcome",
            QStringLiteral("Not submitted"));
        row("status number 0 is not the text", R"({"pre_start_status":0,"outcome":"failed"})", "outcome",
            QStringLiteral("Fail"));
        row("a defect that still operates", R"({"pre_start_status":"3","outcome":"success-no"})", "outcome",
            QStringLiteral("Defect recorded — asset still operable"));
        // Just the outcomes with a meaning of their own change the text. The unlisted value
        // "success" and a missing key both end at "Pass".
        row("an unknown outcome passes", R"({"outcome":"success"})", "outcome", QStringLiteral("Pass"));
        row("no outcome passes", R"({})", "outcome", QStringLiteral("Pass"));
        row("in use over an end time", R"({"in_use":true,"end_datetime":"2024-07-03T06:20:00"})", "finished",
            QStringLiteral("Still in use"));
        // Only a JSON true counts as in use. The text "true" is ignored, so the end time is shown
        // instead, and since it names no zone its clock time of 06:20 comes out unchanged.
        row("in use as text is not in use", R"({"in_use":"true","end_datetime":"2024-07-03T06:20:00"})", "finished",
            QStringLiteral("03/07/2024  06:20"));
        // A finish that is missing or cannot be read shows a dash. A missing start, a few rows
        // down, gives an empty string instead, and comparing with the absent marker proves that
        // its row exists.
        row("no end time", R"({"in_use":false})", "finished", QStringLiteral("—"));
        row("an unreadable end time", R"({"end_datetime":"yesterday"})", "finished", QStringLiteral("—"));
        row("a start without a zone reads as local", R"({"start_datetime":"2024-07-03T06:05:00"})", "started",
            QStringLiteral("03/07/2024  06:05"));
        row("no start still shows the row", R"({})", "started", QString());
        row("an empty operator", R"({"operator_name":""})", "operator", QStringLiteral("Unknown"));
        row("no operator", R"({})", "operator", QStringLiteral("Unknown"));
        row("a guest", R"({"operator_source":"guest"})", "signed-in", QStringLiteral("As a guest — name typed in"));
        // The sign-in row is there for a guest and is left out for an ordinary user, so the
        // expected value is the marker and not an empty text.
        row("a signed-in operator", R"({"operator_source":"user"})", "signed-in", answersAbsent);
        // The keys differ in what they accept. A numeric asset name is turned into "14", while a
        // numeric reference, two rows further on, is treated like an empty one and drops its row.
        row("an asset name as a number", R"({"asset_name":14})", "asset", QStringLiteral("14"));
        row("no asset name", R"({})", "asset", answersAbsent);
        row("an empty reference", R"({"asset_reference":""})", "reference", answersAbsent);
        row("a reference as a number", R"({"asset_reference":7})", "reference", answersAbsent);
        row("hours as a decimal", R"({"hours":1523.5})", "hours", QStringLiteral("1523.5"));
        row("kilometres as text", R"({"kilometres":"88 012"})", "kilometres", QStringLiteral("88 012"));
        row("a null observer", R"({"observer_name":null})", "observer", answersAbsent);
        row("a signature", R"({"has_signature":true})", "signature", QStringLiteral("Captured"));
        row("no signature", R"({"has_signature":false})", "signature", answersAbsent);
    }
    void summaryRows()
    {
        QFETCH(QByteArray, record);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QCOMPARE(answersRow(Content::of(decodeJson(record), true), key), shown);
    }

    // Brisbane is ten hours ahead of UTC and has no daylight saving, so the expected texts hold
    // all year. 20:05 UTC plus ten hours is 06:05 on the following day, which checks that the date
    // moves along with the time.
    void timesAreShownInLocalTime()
    {
        answersInZone("Australia/Brisbane", [] {
            // A null pointer means there is no value to format and gives an empty text. The number
            // at the end of this test gives the same, since it is no text to parse as a time.
            QCOMPARE(prestart_answers::when(nullptr), QString());
            const Json zoned("2024-07-02T20:05:00Z");
            QCOMPARE(prestart_answers::when(&zoned), QStringLiteral("03/07/2024  06:05"));
            // The fraction of a second is accepted and not shown. The offset equals the zone's
            // own, so the clock time stays 06:05.
            const Json offset("2024-07-03T06:05:00.250+10:00");
            QCOMPARE(prestart_answers::when(&offset), QStringLiteral("03/07/2024  06:05"));
            const Json number(20240703);
            QCOMPARE(prestart_answers::when(&number), QString());
        });
    }

    // The flag has to be a JSON true to change the title. The text "true" leaves the ordinary one,
    // as with the other flags in these records.
    void theTitleSaysAnOnHireChecklist()
    {
        QCOMPARE(Content::of(answersRecord(R"({"is_on_hire_checklist":true})"), false).title,
                 QStringLiteral("On-hire checklist"));
        QCOMPARE(Content::of(answersRecord(R"({"is_on_hire_checklist":"true"})"), false).title, QStringLiteral("Pre-start"));
    }

    // Without a reader the notice shows, and no photo or signature image, but the signature row
    // still says it was captured.
    void withoutAReaderNoImageShows()
    {
        // One record is read twice, first without and then with a reader, so the second argument
        // of Content::of is the single cause of every difference checked below.
        const Json record = answersRecord(R"({"has_signature":true,"signature_url":"/media/signature/",
            "answers":[{"question_title":"Tyres","answer":true,"photos":[{"url":"/media/photos/1/"}]}]})");
        const Content without = Content::of(record, false);
        QVERIFY(without.showsPhotosNotice);
        QCOMPARE(without.signatureUrl, QString());
        // The answer itself stays when its photos are withheld. The size is checked before the
        // element is used, so a failure stops the test here and does not index an empty list.
        QCOMPARE(without.answers.size(), size_t(1));
        QVERIFY(without.answers[0].photos.empty());
        QCOMPARE(answersRow(without, QStringLiteral("signature")), QStringLiteral("Captured"));

        const Content with = Content::of(record, true);
        QVERIFY(!with.showsPhotosNotice);
        QCOMPARE(with.signatureUrl, QStringLiteral("/media/signature/"));
        QCOMPARE(with.answers[0].photos.size(), size_t(1));
        QCOMPARE(with.answers[0].photos[0].url, QStringLiteral("/media/photos/1/"));
        // The label is compared by its readable text, and it is built from the title of the
        // question that the photo belongs to.
        QCOMPARE(testing::readableText(with.answers[0].photos[0].label), QStringLiteral("Photo for Tyres"));
    }

    void theNoticeNamesTheBrand()
    {
        // The brand is not written into the test. The start and the end of the sentence would both
        // match even if the name were empty, so the last check asks for a notice longer than the
        // sentence without a name.
        const QString notice = PrestartAnswersScreenState::photosNotice();
        QVERIFY(notice.startsWith(QStringLiteral("Photos for this pre-start are held in ")));
        QVERIFY(notice.endsWith(QStringLiteral(", not on this device.")));
        QVERIFY(notice.size() > QStringLiteral("Photos for this pre-start are held in , not on this device.").size());
    }

    // One answer object as its card shows it.
    void answerCards_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("operability");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("context");
        // The enum travels through the table as an int, which Qt Test can store and print without
        // the enum being registered as a metatype.
        const int none = int(Operability::None);
        const int operable = int(Operability::Operable);
        const int notOperable = int(Operability::NotOperable);
        const auto row = [](const char* name, const char* answer, const QString& question, bool yes, int operability,
                            const QString& fault, const QString& context) {
            QTest::newRow(name) << QByteArray(answer) << question << yes << operability << fault << context;
        };
        // The question is chosen in steps: "title" when it is text, then "question_title", then
        // the word Question with the id, and last a dash. The rows that follow go down these steps
        // one at a time.
        row("title over question title", R"({"title":"Horn","question_title":"Old horn","answer":true})",
            QStringLiteral("Horn"), true, none, QString(), QString());
        row("a question title alone", R"({"question_title":"Beacon","answer":true})", QStringLiteral("Beacon"), true,
            none, QString(), QString());
        row("neither title nor id", R"({"answer":true})", QStringLiteral("Question —"), true, none, QString(), QString());
        row("an id without a title", R"({"question_id":41,"answer":true})", QStringLiteral("Question 41"), true, none,
            QString(), QString());
        // A title of 7 is not turned into text here, so the card falls through to the id and reads
        // "Question 3". The asset name and a document's title do accept numbers.
        row("a title that is no text", R"({"title":7,"question_id":3,"answer":true})", QStringLiteral("Question 3"),
            true, none, QString(), QString());
        // An answer counts as Yes only when it is a JSON true. A missing key and the text "true"
        // are both a No, and a No is not operable unless "answer_no_operates" says otherwise.
        row("no answer is a No", R"({"question_title":"Lights"})", QStringLiteral("Lights"), false, notOperable,
            QString(), QString());
        row("false that still operates", R"({"question_title":"Mirror","answer":false,"answer_no_operates":true})",
            QStringLiteral("Mirror"), false, operable, QString(), QString());
        row("answer as text is a No", R"({"question_title":"Seat","answer":"true"})", QStringLiteral("Seat"), false,
            notOperable, QString(), QString());
        row("description stands in for the fault",
            R"({"question_title":"Glass","answer":false,"description":"Cracked"})", QStringLiteral("Glass"), false,
            notOperable, QStringLiteral("Cracked"), QString());
        row("the fault over a description",
            R"({"question_title":"Glass","answer":false,"answer_no_description":"Chipped","description":"Cracked"})",
            QStringLiteral("Glass"), false, notOperable, QStringLiteral("Chipped"), QString());
        // The presence of the fault key decides, not its content. An empty "answer_no_description"
        // is taken as it is, so the fault is empty and "Cracked" does not show.
        row("an empty fault over a description",
            R"({"question_title":"Glass","answer":false,"answer_no_description":"","description":"Cracked"})",
            QStringLiteral("Glass"), false, notOperable, QString(), QString());
        row("a context", R"({"question_title":"Oil","answer":true,"question_context":"Check the dipstick."})",
            QStringLiteral("Oil"), true, none, QString(), QStringLiteral("Check the dipstick."));
    }
    void answerCards()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(int, operability);
        QFETCH(QString, fault);
        QFETCH(QString, context);
        // Json::array states that the one answer is an element of a list. Plain braces around a
        // single value can also be read as a copy of that value.
        const Json record{{"answers", Json::array({decodeJson(answer)})}};
        const Content content = Content::of(record, true);
        QCOMPARE(content.answers.size(), size_t(1));
        const AnswerCard& card = content.answers[0];
        QCOMPARE(card.question, question);
        QCOMPARE(card.yes, yes);
        QCOMPARE(int(card.operability), operability);
        QCOMPARE(card.fault, fault);
        QCOMPARE(card.context, context);
        // The operability text is empty exactly when the answer is Yes, so each No in the table,
        // operable or not, has to give some text.
        QCOMPARE(card.operabilityText().isEmpty(), yes);
    }

    void answersThatAreNoObjectsAreSkipped()
    {
        // Three of the four elements are no objects and are passed over without ending the read,
        // so the Horn answer after them is still found.
        const Content content =
            Content::of(answersRecord(R"({"answers":[1,"Tyres",null,{"question_title":"Horn","answer":true}]})"), true);
        QCOMPARE(content.answers.size(), size_t(1));
        QCOMPARE(content.answers[0].question, QStringLiteral("Horn"));
        // An object where the list belongs gives no answers at all. Its members are not walked as
        // though they were elements.
        QVERIFY(Content::of(answersRecord(R"({"answers":{"question_title":"Horn"}})"), true).answers.empty());
    }

    void photosWhoseUrlIsNoTextAreSkipped()
    {
        // A photo needs to be an object with a text "url". The first has a number there, the
        // second has no such key and the third is a bare string, so one of the four is left.
        const Content content = Content::of(answersRecord(R"({"answers":[{"question_title":"Tyres","answer":false,
            "photos":[{"url":5},{"id":3},"/media/photos/2/",{"url":"/media/photos/4/"}]}]})"),
                                            true);
        QCOMPARE(content.answers[0].photos.size(), size_t(1));
        QCOMPARE(content.answers[0].photos[0].url, QStringLiteral("/media/photos/4/"));
    }

    void documents_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("none") << QByteArray(R"({})") << QStringList();
        QTest::newRow("an empty list") << QByteArray(R"({"documents":[]})") << QStringList();
        QTest::newRow("signed and recorded")
            << QByteArray(R"({"documents":[{"title":"Manual","is_signed":true},{"title":"Plan","is_signed":false}]})")
            << QStringList{QStringLiteral("Signed: Manual"), QStringLiteral("Recorded: Plan")};
        // The text "yes" is not a JSON true, so the document counts as recorded and not as signed.
        // Without a title the row shows the word Document.
        QTest::newRow("no title") << QByteArray(R"({"documents":[{"is_signed":"yes"}]})")
                                  << QStringList{QStringLiteral("Recorded: Document")};
        QTest::newRow("a title as a number, and no object")
            << QByteArray(R"({"documents":[{"title":12},"Manual"]})") << QStringList{QStringLiteral("Recorded: 12")};
    }
    void documents()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, rows);
        QStringList shown;
        // The loop names the member of the temporary Content directly, which keeps the whole
        // temporary alive until the loop ends.
        for (const prestart_answers::Row& row : Content::of(decodeJson(record), true).documents)
            shown.append(row.label + QStringLiteral(": ") + row.value);
        QCOMPARE(shown, rows);
    }

    // The page's state takes a record from QML as an object, and runs the opener's actions.
    void theStateRedrawsAndRunsItsActions()
    {
        PrestartAnswersScreenState state;
        QVERIFY(!state.closable());
        QVERIFY(!state.refreshable());
        // The status goes in as a string, so it stays the text "0" on its way to JSON. As a number
        // it would not count, and the outcome would show "Fail".
        state.setRecordValue(QVariantMap{{QStringLiteral("pre_start_status"), QStringLiteral("0")},
                                         {QStringLiteral("outcome"), QStringLiteral("failed")}});
        QCOMPARE(state.content().summaryValue(QStringLiteral("outcome")), std::optional<QString>(QStringLiteral("Not submitted")));
        QVERIFY(state.showsPhotosNotice());
        // The reader is not asked for a photo here. Having one set is enough to turn the notice
        // off, which is why its task can return empty bytes.
        PrestartMediaReader reader([](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(); });
        state.setMediaReader(&reader);
        QVERIFY(!state.showsPhotosNotice());
        int closed = 0;
        int refreshed = 0;
        // Setting an action is also what makes the page closable or refreshable; before these
        // calls both were false. The counters are captured by reference, so each run of an action
        // can be counted.
        state.setOnClose([&] { ++closed; });
        state.setOnRefresh([&] { ++refreshed; });
        QVERIFY(state.closable());
        QVERIFY(state.refreshable());
        state.close();
        state.refresh();
        state.refresh();
        QCOMPARE(closed, 1);
        QCOMPARE(refreshed, 2);
        // A record that is no object reads as an empty one.
        state.setRecordValue(QVariantList{1, 2});
        // With no outcome to read, the list gives "Pass". That also shows that the earlier record
        // with its "Not submitted" was replaced and not merged.
        QCOMPARE(state.content().summaryValue(QStringLiteral("outcome")), std::optional<QString>(QStringLiteral("Pass")));
    }
};

// The class has its definition and its moc output in this file alone, so other code gets the test
// through this function as a plain QObject.
std::unique_ptr<QObject> makePrestartAnswersKeysTest()
{
    return std::make_unique<TestPrestartAnswersKeys>();
}

} // namespace vantorel

#include "test_prestart_answers.moc"
