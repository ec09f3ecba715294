// The checklist's submission. Offline, against a real outbound queue in a temporary folder: the
// payload's keys and values, the photos' question keys, the client UUID and what follows a
// recorded pre-start. Online, through a real OnlinePrestartController over the simulator's TLS
// with the platform's answers written out for each case and its live socket fed by hand, on a
// FakeClock: every rule of a failed send, the retry back-off, the frozen payload and whole sends
// that recover from lost answers, expired captures, changed guides and a PIN asked again.
#include "prestart_screens_tests.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "core/uuid.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_checklists.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/api/online_prestart_socket.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/checklist/checklist_submission.h"
#include "prestart_screens/signature/signature_controller.h"
#include "sim/http_message.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using testing::finish;

// The request paths, the host's asset, the draft scopes and the platform's answers are all built
// from this id, so a case may change it in one place and the parts still speak of the same asset.
constexpr qint64 submissionAssetId = 7401;
constexpr qint64 submissionGuideId = 5;
// The UUID is fixed so that the look-up path, the receipt and the queued row can name it before
// any submission exists. Two saves from the same host therefore carry the same UUID, which is what
// the duplicate cases rest on.
const QString submissionUuid = QStringLiteral("5a1e7c3d-2b94-4f0e-8d61-9c4b2a7e3f10");
// The platform's time begins at the instant the FakeClock starts from, so device and platform
// agree until a case advances the clock, and platformNow() then moves both together.
const QDateTime submissionServerTime = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);
/// A zone ten hours ahead of UTC, so that local and UTC texts differ.
const QTimeZone submissionZone(10 * 3600);

// Converting to UTC first gives the text a trailing Z: the start instant becomes
// 2024-03-05T00:00:00.000Z. The milliseconds must be kept, because successive live statuses in
// these cases can differ by a single one.
std::string submissionIso(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

QString submissionPath(const QString& below)
{
    return QStringLiteral("/api/v1/prestart/online/") + below;
}

QString submissionPreparePath()
{
    return submissionPath(QStringLiteral("assets/%1/prepare/").arg(submissionAssetId));
}

QString submissionSubmitPath()
{
    return submissionPath(QStringLiteral("submissions/"));
}

// A look-up asks for one pre-start by its client UUID, under the same root as the submit path but
// as a path of its own. The simulator counts requests per path, so a case can tell a look-up from
// a second send.
QString submissionLookupPath()
{
    return submissionPath(QStringLiteral("submissions/%1/").arg(submissionUuid));
}

// Builds the whole HTTP reply, status line and headers included, because answerRaw() takes the
// bytes as they are to go out.
QByteArray submissionRawReply(int status, const Json& body)
{
    return sim::SimResponse::json(body, status).serialize();
}

// Leaves the remaining fields at their defaults, so a question made here asks for nothing special
// and a case switches on just the rule it is about.
CachedQuestion submissionCachedQuestion(qint64 id, const QString& title)
{
    CachedQuestion question;
    question.id = id;
    question.guideId = submissionGuideId;
    question.title = title;
    return question;
}

/// The checklist the guided cases answer: two questions, two documents.
GuideBundle submissionGuide()
{
    // The ids here are written out again in the expected texts of payloadValues_data() and in the
    // receipt, which answers question 51. Changing one means changing those as well.
    GuideBundle bundle;
    bundle.guide.id = submissionGuideId;
    bundle.questions = {submissionCachedQuestion(51, QStringLiteral("Tyres sound?")),
                        submissionCachedQuestion(52, QStringLiteral("Lights work?"))};
    CachedDocument first;
    first.id = 901;
    first.guideId = submissionGuideId;
    CachedDocument second;
    second.id = 902;
    second.guideId = submissionGuideId;
    bundle.documents = {first, second};
    return bundle;
}

/// The checklist screen as the submitter sees it; every answer set by the test.
class SubmissionTestHost final : public ChecklistSubmissionHost
{
public:
    // The asset id is the one value set here. Without a queue, a guide or a controller the host is
    // not ready to submit; SubmissionOfflineScreen and SubmissionRig add what their way of sending
    // needs.
    explicit SubmissionTestHost(FakeClock& clock)
        : m_clock(clock)
    {
        inputs.asset.id = submissionAssetId;
    }

    // The getters read the public members at each call, so a case can change an answer or a flag
    // after the submitter was built and the submitter meets the new value the next time it asks.
    const PrestartScreenInputs& screenInputs() const override { return inputs; }
    const QList<PrestartQuestion>& screenQuestions() const override { return questions; }
    QString hoursText() const override { return hours; }
    QString kilometresText() const override { return kilometres; }
    std::optional<qint64> chosenObserverId() const override { return observerId; }
    QSet<qint64> signedDocumentIds() const override { return signedDocuments; }
    SignatureController& signatureController() override { return signature; }
    bool needsSignature() const override { return signatureNeeded; }
    PrestartOutcome computedOutcome() const override { return outcome; }
    QString clientUuid() const override { return uuid; }
    std::optional<qint64> historyOwnerId() const override { return ownerId; }
    std::optional<QString> historyOwnerOrigin() const override { return ownerOrigin; }
    Clock& screenClock() const override { return m_clock; }
    std::optional<PrestartDraftScope> currentDraftScope() const override { return draftScope; }
    // Notes the refresh flag of each call before answering, so a case can check both how often the
    // scope was verified and in which way. An empty verifiedScope plays a checklist that may no
    // longer be kept as a draft.
    QCoro::Task<std::optional<PrestartDraftScope>> verifiedDraftScope(bool refresh) override
    {
        scopeRefreshes.append(refresh);
        co_return std::optional<PrestartDraftScope>(verifiedScope);
    }
    bool answersFromResumedDraft() const override { return resumed; }
    QCoro::Task<> closeDraftAfterRecording() override
    {
        // Counted before the throw, so a failed close still shows as an attempt.
        ++draftsClosed;
        if (closingDraftFails)
            throw std::runtime_error("the stored draft could not be deleted");
        co_return;
    }
    // A preparation without a capture token counts as asking something else. With a token the
    // answer is yes unless the case listed that token in changedTokens, so a changed guide is
    // played by a token and not by comparing questions.
    bool asksTheSame(const OnlinePrestartPreparation& preparation) const override
    {
        return preparation.captureToken && !changedTokens.contains(*preparation.captureToken);
    }
    void checkStaleDraft() override { ++staleChecks; }
    bool screenMounted() const override { return mounted; }
    bool screenLocked() const override { return locked; }
    bool screenMovedOff() const override { return movedOff; }
    bool updatePreparing() const override { return preparing; }
    void replaceWithResult(PrestartOutcome shown) override { results.append(shown); }
    void closeChecklist(std::optional<PrestartExit> exit) override { exits.append(exit); }
    void replaceWithLiveStatus() override { ++liveStatusShown; }
    // Plays the PIN prompt: each pin in the list is sent in turn, a refusal moves on to the next,
    // and the first one accepted ends with true. An empty list sends nothing and returns false,
    // like an operator who leaves the prompt. An exception of another type is not caught here and
    // reaches the submitter.
    QCoro::Task<bool> askPlatformPin(PlatformPinSend send, QString title) override
    {
        pinTitles.append(title);
        for (const QString& pin : pins) {
            try {
                co_await send(pin);
                co_return true;
            } catch (const OnlinePrestartException&) {
            }
        }
        co_return false;
    }

    /// The guided checklist with both questions answered yes.
    void useGuide()
    {
        // The questions are copied out of the guide, so resetting inputs.guide later leaves them
        // answered on the host. The cases without a guide use this to change the template and the
        // documents alone.
        inputs.guide = submissionGuide();
        questions.clear();
        for (const CachedQuestion& cached : inputs.guide->questions) {
            PrestartQuestion question = PrestartQuestion::fromCached(cached);
            question.answer = true;
            questions.append(question);
        }
    }

    // The queue and the controller in here are plain addresses of objects owned by the screen or
    // the rig around the host, which must keep them alive for as long as the submitter may run.
    PrestartScreenInputs inputs;
    QList<PrestartQuestion> questions;
    QString hours;
    QString kilometres;
    std::optional<qint64> observerId;
    QSet<qint64> signedDocuments;
    SignatureController signature;
    bool signatureNeeded = false;
    PrestartOutcome outcome = PrestartOutcome::success;
    // The same value for each host. The submitter takes the client UUID from the host, so a new
    // submitter over the same host still stands for the same checklist.
    QString uuid = submissionUuid;
    std::optional<qint64> ownerId;
    std::optional<QString> ownerOrigin;
    // The scope the screen kept when it took up the draft, against verifiedScope, the one found at
    // submit. A resumed draft goes through when both are there and agree.
    std::optional<PrestartDraftScope> draftScope;
    std::optional<PrestartDraftScope> verifiedScope;
    // One entry for each verification, holding its refresh flag.
    QList<bool> scopeRefreshes;
    bool resumed = false;
    int draftsClosed = 0;
    bool closingDraftFails = false;
    /// Capture tokens of preparations that no longer ask the questions on screen.
    QSet<QString> changedTokens;
    int staleChecks = 0;
    bool mounted = true;
    bool locked = false;
    bool movedOff = false;
    bool preparing = false;
    // Lists and counters rather than flags, so a page shown twice fails a comparison that a flag
    // would let through.
    QList<PrestartOutcome> results;
    QList<std::optional<PrestartExit>> exits;
    int liveStatusShown = 0;
    // What the operator types, in order, at a single prompt; pinTitles gets one entry for each
    // prompt, however many pins were tried in it.
    QStringList pins;
    QStringList pinTitles;

private:
    // A reference, so the clock must be declared before the host wherever both are members;
    // screenClock() hands the same clock to the submitter.
    FakeClock& m_clock;
};

} // namespace
} // namespace vantorel

// QTest can hold a column of this type only once it is declared as a metatype, and the macro has
// to stand at global scope. That is why the namespaces are closed above it and opened again below.
// It must also come before the first addColumn() or QFETCH of the type.
Q_DECLARE_METATYPE(std::function<void(vantorel::SubmissionTestHost&)>)

namespace vantorel {
namespace {

PrestartDraftScope submissionScope(const QString& guideVersion)
{
    // Everything but the guide version is fixed, so two scopes made here differ exactly when their
    // versions do.
    return PrestartDraftScope(QStringLiteral("https://platform.example"), guideVersion, 12, 12, submissionAssetId,
                              false);
}

/// A real outbound queue in a temporary folder.
struct SubmissionQueue
{
    // Members are initialised in the order of their declaration: the folder exists before the
    // database is opened in it, and the database before the queue takes a reference to it.
    // Reordering the fields would break this, whatever order the list here shows.
    explicit SubmissionQueue(FakeClock& clock)
        : db(QueueDatabase::open(folder.path()))
        , queue(*db, clock)
    { }

    std::vector<QueuedSubmission> all() { return queue.completedSubmissions(); }
    QList<QueuedPhoto> photos()
    {
        // The table is read directly, past the queue's own methods, so the cases see what was
        // really stored. The order by rowid gives the rows a fixed sequence that a whole list can
        // be compared with.
        QList<QueuedPhoto> out;
        QSqlQuery query(db->connection());
        if (!query.exec(QStringLiteral("SELECT * FROM queued_photos ORDER BY rowid")))
            throw std::logic_error("the photos cannot be read");
        while (query.next())
            out.append(db->queuedPhotos().map(query));
        return out;
    }

    // Declared first and so destroyed last: the queue and the database are gone before the
    // temporary folder is deleted.
    QTemporaryDir folder;
    std::unique_ptr<QueueDatabase> db;
    OutboundQueue queue;
};

/// An offline checklist over the guide, all answered yes, with its queue.
struct SubmissionOfflineScreen
{
    // inputs.onlineController stays unset, and that is what sends submit() down the offline road
    // into the queue.
    SubmissionOfflineScreen()
    {
        host.useGuide();
        host.inputs.queue = &store.queue;
    }

    // The cases unpack this struct with a structured binding as clock, store and host. That binds
    // by position, so a member added or moved here changes or breaks each of them. The clock also
    // has to come first, because the other two keep references to it.
    FakeClock clock;
    SubmissionQueue store{clock};
    SubmissionTestHost host{clock};
};

/// The keys of an object, in their order.
QStringList submissionKeys(const OrderedJson& object)
{
    // This works because OrderedJson keeps keys in the order they were inserted. A Json would hand
    // them back sorted, and the order of the payload could not be checked.
    QStringList keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    return keys;
}

/// JSON as text, so that a comparison prints both sides.
QString submissionDump(const Json& value)
{
    return QString::fromStdString(value.dump());
}

// ---- offline

class TestChecklistSubmissionOffline : public QObject
{
    Q_OBJECT

private slots:
    // The wait is 2 s doubled for each earlier attempt, held at 60 s, then multiplied by the
    // factor. Attempt 4 gives 2000 * 16 = 32000 ms; attempt 5 would give 64000 and is held at
    // 60000.
    void retryDelay_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("factor");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("the first") << 0 << 1.0 << qint64(2000);
        QTest::newRow("the second") << 1 << 1.0 << qint64(4000);
        QTest::newRow("the fifth") << 4 << 1.0 << qint64(32000);
        QTest::newRow("the sixth is capped") << 5 << 1.0 << qint64(60000);
        // Forty doublings of 2000 are far beyond what an int can hold, so this row fails if the
        // cap is applied after an overflow instead of before it.
        QTest::newRow("long after the cap") << 40 << 1.0 << qint64(60000);
        // A count below zero is treated as the first attempt, not as a shorter wait.
        QTest::newRow("a negative count") << -3 << 1.0 << qint64(2000);
        QTest::newRow("the lowest factor") << 0 << 0.8 << qint64(1600);
        // The factor comes after the cap, so a wait may be longer than 60 s: 60000 * 1.19 = 71400
        // ms. This keeps attempts spread out even once the back-off has stopped growing.
        QTest::newRow("the factor after the cap") << 7 << 1.19 << qint64(71400);
    }
    void retryDelay()
    {
        QFETCH(int, attempt);
        QFETCH(double, factor);
        QFETCH(qint64, ms);
        QCOMPARE(ChecklistSubmitter::retryDelay(attempt, factor).count(), ms);
    }

    void payloadKeysComeInTheirOrder()
    {
        const OrderedJson payload = offlinePayload([](SubmissionTestHost&) {});
        // The whole list is compared, so a key that is missing, added or moved fails the case. A
        // new payload field has to be entered here at its place.
        const QStringList expected{
            "client_uuid",     "asset_id",     "template_id",
            "outcome",         "submitted_offline",
            "completed_at",    "guide_synced_at",
            "device_timezone", "clock_suspect",
            "question_images_unavailable", "identity",
            "observer_id",     "signature",    "reported_asset_hours",
            "reported_asset_kms", "answers",   "documents"};
        QCOMPARE(submissionKeys(payload), expected);
        // Each answer must carry the full set of keys, also where a value is null or false, so the
        // reader of the payload never has to tell a missing key from an empty one.
        const QStringList answerKeys{"question_id",
                                     "question_title",
                                     "question_context",
                                     "question_image_link",
                                     "required_to_be_yes",
                                     "no_still_operates",
                                     "answer",
                                     "answer_no_operates",
                                     "answer_no_description",
                                     "generate_work_order_on_failure",
                                     "image_unavailable"};
        for (const OrderedJson& answer : payload["answers"])
            QCOMPARE(submissionKeys(answer), answerKeys);
        QCOMPARE(submissionKeys(payload["documents"][0]), (QStringList{"document_id", "is_signed"}));
    }

    // Each row changes the host, names one place in the payload by a JSON pointer and gives the
    // exact text expected there. Comparing text rather than values also fixes the type: 0.0 and 0
    // are equal as numbers but not as text.
    void payloadValues_data()
    {
        using Setup = std::function<void(SubmissionTestHost&)>;
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("expected");
        // Leaves the host as useGuide() made it: a guide, both questions answered yes, no
        // readings, no observer and no signature.
        const Setup plain = [](SubmissionTestHost&) {};
        QTest::newRow("the screen's UUID") << plain << "/client_uuid" << "\"" + submissionUuid + "\"";
        QTest::newRow("the asset") << plain << "/asset_id" << "7401";
        QTest::newRow("the guide") << plain << "/template_id" << "5";
        // The questions stay on the host when the guide goes, so this shows that template_id comes
        // from the guide and not from the questions.
        QTest::newRow("no guide") << Setup([](SubmissionTestHost& h) { h.inputs.guide.reset(); }) << "/template_id"
                                  << "null";
        QTest::newRow("the outcome's wire text")
            << Setup([](SubmissionTestHost& h) { h.outcome = PrestartOutcome::successNo; }) << "/outcome"
            << "\"success-no\"";
        QTest::newRow("sent offline") << plain << "/submitted_offline" << "true";
        // The clock starts at midnight UTC and the zone is ten hours ahead, so the text reads
        // 10:00 and carries no Z or offset. The zone travels beside it in device_timezone.
        QTest::newRow("local time without offset") << plain << "/completed_at" << "\"2024-03-05T10:00:00.000\"";
        QTest::newRow("the zone") << plain << "/device_timezone" << "\"UTC+10\"";
        QTest::newRow("guide sync time given")
            << Setup([](SubmissionTestHost& h) { h.inputs.guideSyncedAt = QStringLiteral("2024-03-01T00:00:00Z"); })
            << "/guide_synced_at" << "\"2024-03-01T00:00:00Z\"";
        QTest::newRow("no sync time") << plain << "/guide_synced_at" << "null";
        QTest::newRow("the clock is never suspect") << plain << "/clock_suspect" << "false";
        QTest::newRow("images all shown") << plain << "/question_images_unavailable" << "false";
        // The flag covers the whole checklist: one question with a missing reference image is
        // enough, and the next row shows that one no-photo mark is enough as well.
        QTest::newRow("a reference image missing")
            << Setup([](SubmissionTestHost& h) { h.questions[1].referenceImageUnavailable = true; })
            << "/question_images_unavailable" << "true";
        QTest::newRow("a no-photo mark")
            << Setup([](SubmissionTestHost& h) { h.questions[0].photoUnavailable = true; })
            << "/question_images_unavailable" << "true";
        QTest::newRow("the signed-in user") << plain << "/identity" << R"({"mode":"user"})";
        // The operator's id goes into the payload but neither the name nor a PIN does.
        QTest::newRow("a kiosk operator")
            << Setup([](SubmissionTestHost& h) { h.inputs.kioskOperator = KioskOperator{77, QStringLiteral("Ana")}; })
            << "/identity" << R"({"mode":"pin","operator_id":77})";
        QTest::newRow("an observer") << Setup([](SubmissionTestHost& h) { h.observerId = 31; }) << "/observer_id"
                                     << "31";
        QTest::newRow("no observer") << plain << "/observer_id" << "null";
        QTest::newRow("no signature asked") << plain << "/signature" << "null";
        // The text field is trimmed before it is read, and the reading goes out as a JSON number,
        // not as the text the operator typed.
        QTest::newRow("hours trimmed") << Setup([](SubmissionTestHost& h) { h.hours = QStringLiteral(" 1234.5 "); })
                                       << "/reported_asset_hours" << "1234.5";
        // Zero is a valid reading and must not be mistaken for an empty field. The text 0.0 shows
        // that it is sent as a floating-point number.
        QTest::newRow("hours zero") << Setup([](SubmissionTestHost& h) { h.hours = QStringLiteral("0"); })
                                    << "/reported_asset_hours" << "0.0";
        // A reading that cannot be used becomes null and does not stop the checklist from being
        // queued, as offlinePayload() throws if nothing was queued.
        QTest::newRow("hours negative") << Setup([](SubmissionTestHost& h) { h.hours = QStringLiteral("-2"); })
                                        << "/reported_asset_hours" << "null";
        QTest::newRow("hours not a number")
            << Setup([](SubmissionTestHost& h) { h.hours = QStringLiteral("12h"); }) << "/reported_asset_hours"
            << "null";
        QTest::newRow("hours infinite") << Setup([](SubmissionTestHost& h) { h.hours = QStringLiteral("inf"); })
                                        << "/reported_asset_hours" << "null";
        QTest::newRow("hours not a finite number")
            << Setup([](SubmissionTestHost& h) { h.hours = QStringLiteral("nan"); }) << "/reported_asset_hours"
            << "null";
        QTest::newRow("hours empty") << plain << "/reported_asset_hours" << "null";
        QTest::newRow("kilometres") << Setup([](SubmissionTestHost& h) { h.kilometres = QStringLiteral("88"); })
                                    << "/reported_asset_kms" << "88.0";
        // The list follows the guide, not the set of signed ids: document 901 is listed as
        // unsigned although the case mentions 902 alone.
        QTest::newRow("a signed document")
            << Setup([](SubmissionTestHost& h) { h.signedDocuments = {902}; }) << "/documents"
            << R"([{"document_id":901,"is_signed":false},{"document_id":902,"is_signed":true}])";
        QTest::newRow("no guide, no documents") << Setup([](SubmissionTestHost& h) { h.inputs.guide.reset(); })
                                                << "/documents" << "[]";
        QTest::newRow("a guided answer")
            << Setup([](SubmissionTestHost& h) {
                   // Each field differs from its default, so a value left out or put under the
                   // wrong key shows up in the expected object. The "still operates" rule of the
                   // question and the operator's own answer to it are two separate keys.
                   PrestartQuestion& q = h.questions[0];
                   q.context = QStringLiteral("Look at each one.");
                   q.imageUrl = QStringLiteral("/media/q51.jpg");
                   q.requiredToBeYes = true;
                   q.noStillOperates = true;
                   q.generateWorkOrderOnFailure = true;
                   q.answer = false;
                   q.stillOperational = true;
                   q.description = QStringLiteral("Front left worn");
               })
            << "/answers/0"
            << R"({"question_id":51,"question_title":"Tyres sound?","question_context":"Look at each one.",)"
               R"("question_image_link":"/media/q51.jpg","required_to_be_yes":true,"no_still_operates":true,)"
               R"("answer":false,"answer_no_operates":true,"answer_no_description":"Front left worn",)"
               R"("generate_work_order_on_failure":true,"image_unavailable":false})";
        QTest::newRow("a standard question")
            << Setup([](SubmissionTestHost& h) {
                   // Standard questions belong to no guide, so question_id is null and the title
                   // and context identify the question. The no-photo mark shows here as
                   // image_unavailable of the single answer, besides raising the flag for the
                   // whole checklist.
                   h.inputs.guide.reset();
                   h.questions = PrestartQuestion::standardQuestions();
                   h.questions[1].answer = true;
                   h.questions[1].photoUnavailable = true;
               })
            << "/answers/1"
            << R"({"question_id":null,"question_title":"Is this asset free from damage?",)"
               R"("question_context":"To the best of your knowledge is this asset free from damage?",)"
               R"("question_image_link":"","required_to_be_yes":false,"no_still_operates":true,)"
               R"("answer":true,"answer_no_operates":false,"answer_no_description":"",)"
               R"("generate_work_order_on_failure":false,"image_unavailable":true})";
        // No answer is null and must stay distinct from false, which is a real "no".
        QTest::newRow("an unanswered question")
            << Setup([](SubmissionTestHost& h) { h.questions[1].answer.reset(); }) << "/answers/1/answer" << "null";
    }
    void payloadValues()
    {
        QFETCH(std::function<void(SubmissionTestHost&)>, setup);
        QFETCH(QString, pointer);
        QFETCH(QString, expected);
        const OrderedJson payload = offlinePayload(setup);
        // at() throws when the pointer leads nowhere, so a key that was dropped cannot pass as a
        // null value.
        const OrderedJson value = payload.at(OrderedJson::json_pointer(pointer.toStdString()));
        QCOMPARE(QString::fromStdString(value.dump()), expected);
    }

    // The queued row carries the owner, the completion instant and the photos keyed by question.
    void theQueuedRowAndItsPhotos()
    {
        FakeClock clock;
        SubmissionQueue store(clock);
        SubmissionTestHost host(clock);
        host.inputs.queue = &store.queue;
        host.questions = PrestartQuestion::standardQuestions();
        // The outcome expected below stays a success although the second question is answered no:
        // the submitter takes it from the host's computedOutcome() and does not work it out from
        // the answers.
        host.questions[0].answer = true;
        host.questions[1].answer = false;
        host.questions[0].photos = {{QStringLiteral("p-a"), QStringLiteral("/photos/a.jpg")},
                                    {QStringLiteral("p-b"), QStringLiteral("/photos/b.jpg")}};
        host.questions[1].photos = {{QStringLiteral("p-c"), QStringLiteral("/photos/c.jpg")}};
        // Standard and guided questions are mixed in one list on purpose, so that one run shows
        // both ways of keying a photo.
        PrestartQuestion guided = PrestartQuestion::fromCached(submissionCachedQuestion(61, QStringLiteral("Horn?")));
        guided.answer = true;
        guided.photos = {{QStringLiteral("p-d"), QStringLiteral("/photos/d.jpg")}};
        host.questions.append(guided);
        // Both halves of the owner, the user's id and the platform's origin, must reach the row as
        // the screen gave them.
        host.ownerId = 12;
        host.ownerOrigin = QStringLiteral("https://platform.example");
        ChecklistSubmitter submitter(host, {.random = {}, .timeZone = submissionZone});

        finish(submitter.submit());

        const auto rows = store.all();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].clientUuid, submissionUuid);
        QCOMPARE(rows[0].assetId, submissionAssetId);
        QCOMPARE(rows[0].state, QueueState::pending);
        QCOMPARE(rows[0].ownerWebsiteUserId, std::optional<qint64>(12));
        QCOMPARE(rows[0].ownerOrigin, std::optional<QString>(QStringLiteral("https://platform.example")));
        // The row keeps the instant itself, so it equals the clock's start whatever the zone. The
        // local text of the same moment stands in the payload.
        QCOMPARE(rows[0].completedAt.toMSecsSinceEpoch(), FakeClock::defaultStartMs);
        QStringList keyed;
        for (const QueuedPhoto& photo : store.photos())
            keyed.append(QStringLiteral("%1 %2 %3").arg(photo.photoUuid, photo.filePath).arg(*photo.questionId));
        // Standard questions have no id, so their photos are keyed by position as negative
        // numbers: the first question gives -1, the second -2. A guided question uses its own id,
        // here 61. The sign keeps the two kinds from colliding, and both photos of the first
        // question share one key.
        QCOMPARE(keyed, (QStringList{"p-a /photos/a.jpg -1", "p-b /photos/b.jpg -1", "p-c /photos/c.jpg -2",
                                     "p-d /photos/d.jpg 61"}));
        QCOMPARE(host.results, (QList<PrestartOutcome>{PrestartOutcome::success}));
        QCOMPARE(host.draftsClosed, 1);
        QVERIFY(submitter.message().isEmpty());
    }

    // A required signature goes as a PNG data URL.
    void aRequiredSignatureIsSentAsPng()
    {
        const OrderedJson payload = offlinePayload([](SubmissionTestHost& h) {
            h.signatureNeeded = true;
            // The canvas needs a size before a stroke means anything. One line well inside the 300
            // by 170 area is enough for the controller to hold a signature to draw.
            h.signature.setCanvasSize(QSizeF(300, 170));
            h.signature.startStroke(QPointF(10, 10));
            h.signature.extendStroke(QPointF(200, 120));
        });
        const QString url = QString::fromStdString(payload["signature"].get<std::string>());
        QVERIFY2(url.startsWith(QStringLiteral("data:image/png;base64,")), qPrintable(url.left(40)));
        // The prefix "data:image/png;base64," is 22 characters long, so the encoded image begins
        // at index 22.
        const QByteArray png = QByteArray::fromBase64(url.mid(22).toLatin1());
        // The decoded bytes must open with the fixed signature of a PNG file, which shows that an
        // image was encoded and not merely labelled as one.
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
    }

    // The steps after the enqueue are logged, never failed: the row is there once, the result
    // page follows and no "not saved" sentence shows.
    void aFailureAfterTheEnqueueStillEndsOnTheResultPage()
    {
        SubmissionOfflineScreen screen;
        auto& [clock, store, host] = screen;
        int recorded = 0;
        // Both steps that follow the enqueue fail in this case: the hook throws here and the host
        // throws while closing the draft. An exception that escaped either would keep the result
        // page from showing.
        host.inputs.onRecorded = [&recorded] {
            ++recorded;
            throw std::runtime_error("the home could not be refreshed");
        };
        host.closingDraftFails = true;
        ChecklistSubmitter submitter(host);

        finish(submitter.submit());

        QCOMPARE(store.all().size(), size_t(1));
        QCOMPARE(recorded, 1);
        QCOMPARE(host.results, (QList<PrestartOutcome>{PrestartOutcome::success}));
        QVERIFY2(submitter.message().isEmpty(), qPrintable(submitter.message()));
        // submitting() stays true after a success, so the button cannot be pressed again on a
        // checklist that is already queued and about to be replaced by the result page.
        QVERIFY(submitter.submitting());
    }

    // The client UUID is always the screen's own, so a second save of the same checklist finds
    // the row queued and queues nothing.
    void aSecondSaveOfTheSameChecklistQueuesNothing()
    {
        SubmissionOfflineScreen screen;
        auto& [clock, store, host] = screen;
        {
            // The inner block destroys the first submitter, so the second starts with fresh state.
            // What stops the second save is then the UUID in the queue and nothing remembered by
            // the submitter.
            ChecklistSubmitter first(host);
            finish(first.submit());
        }
        ChecklistSubmitter second(host);
        finish(second.submit());

        const auto rows = store.all();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows[0].clientUuid, submissionUuid);
        QCOMPARE(second.message(), ChecklistSubmitter::notSavedSentence);
        QVERIFY(!second.submitting());
        // The single result page is the one of the first save; the second ends on its sentence
        // instead.
        QCOMPARE(host.results.size(), 1);
    }

    // A resumed draft needs a kept scope, a verified one and the same guide version in both. Each
    // invalid row takes away one of these and expects no row in the queue.
    void aResumedDraftIsCheckedFirst_data()
    {
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("sameVersion");
        QTest::addColumn<bool>("alreadyQueued");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        const QString invalid = ChecklistSubmitter::draftNoLongerValidSentence;
        QTest::newRow("still valid") << true << true << true << false << QString() << 1;
        QTest::newRow("no longer draftable") << true << false << true << false << invalid << 0;
        QTest::newRow("no scope kept") << false << true << true << false << invalid << 0;
        QTest::newRow("the checklist changed") << true << true << false << false << invalid << 0;
        // The draft check passes here and the queue then finds the UUID taken, so the message is
        // the one for a failed save. The one row counted is the earlier one.
        QTest::newRow("already queued") << true << true << true << true << ChecklistSubmitter::notSavedSentence << 1;
    }
    void aResumedDraftIsCheckedFirst()
    {
        QFETCH(bool, kept);
        QFETCH(bool, verified);
        QFETCH(bool, sameVersion);
        QFETCH(bool, alreadyQueued);
        QFETCH(QString, message);
        QFETCH(int, rows);
        SubmissionOfflineScreen screen;
        auto& [clock, store, host] = screen;
        host.resumed = true;
        // Two versions of equal length and different letters, so the scopes differ in content and
        // not in form.
        const QString version(64, QLatin1Char('a'));
        if (kept)
            host.draftScope = submissionScope(version);
        if (verified)
            host.verifiedScope = submissionScope(sameVersion ? version : QString(64, QLatin1Char('b')));
        if (alreadyQueued) {
            // Put in through the queue itself and without a submitter, so the host has shown no
            // result page before the case begins.
            SubmissionToStore earlier;
            earlier.assetId = submissionAssetId;
            earlier.clientUuid = submissionUuid;
            earlier.completedAt = clock.now();
            earlier.payload["client_uuid"] = submissionUuid.toStdString();
            store.queue.enqueueSubmission(earlier);
        }
        ChecklistSubmitter submitter(host);

        finish(submitter.submit());

        QCOMPARE(submitter.message(), message);
        QCOMPARE(int(store.all().size()), rows);
        QCOMPARE(host.results.size(), message.isEmpty() ? 1 : 0);
        QCOMPARE(submitter.submitting(), message.isEmpty());
        // Each row expects one verification without a refresh, even the one where no scope was
        // kept and the answer could not help.
        QCOMPARE(host.scopeRefreshes, QList<bool>{false});
    }

    void nothingWhileLockedOrMovedOff_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("movedOff");
        QTest::newRow("locked") << true << false;
        QTest::newRow("moved off") << false << true;
    }
    void nothingWhileLockedOrMovedOff()
    {
        QFETCH(bool, locked);
        QFETCH(bool, movedOff);
        SubmissionOfflineScreen screen;
        auto& [clock, store, host] = screen;
        host.locked = locked;
        host.movedOff = movedOff;
        ChecklistSubmitter submitter(host);
        finish(submitter.submit());
        // A refused press must leave no trace: no row, no result page, and submitting() still
        // false so that the button works again after the unlock.
        QVERIFY(store.all().empty());
        QVERIFY(!submitter.submitting());
        QVERIFY(host.results.isEmpty());
    }

private:
    // Runs one complete offline submission on a new screen and returns the payload read back from
    // the stored row, so the comparisons also cover writing it to the database. The setup runs
    // after useGuide() and can therefore undo any part of it.
    static OrderedJson offlinePayload(const std::function<void(SubmissionTestHost&)>& setup)
    {
        SubmissionOfflineScreen screen;
        auto& [clock, store, host] = screen;
        setup(host);
        ChecklistSubmitter submitter(host, {.random = {}, .timeZone = submissionZone});
        finish(submitter.submit());
        const auto rows = store.all();
        // Throwing here keeps a checklist that was not queued from showing up as a puzzling
        // difference in some payload value.
        if (!submitter.message().isEmpty() || rows.size() != 1)
            throw std::logic_error("the checklist was not queued once");
        return OutboundQueue::readPayload(rows.front()).value();
    }
};

// ---- online

/// A live socket the test feeds by hand.
class SubmissionFedSocket final : public OnlinePrestartSocket
{
public:
    // The socket reports itself as not closed and ignores close(), so it ends when its owner
    // destroys it. The rig notices that through its QPointer.
    std::optional<int> closeCode() const override { return std::nullopt; }
    void close() override { }
    // Hands the message on as an encoded frame, so it passes through the same decoding as one that
    // came over a network.
    void feed(const Json& message) { deliverFrame(encodeJson(message)); }
};

/// One online checklist: a controller over the simulator's TLS with its platform answers
/// written by the test and its live sockets fed by hand, the screen, its queue and its submitter.
/// The device the checklist runs on: its network and its enrolled handset.
struct SubmissionDevice
{
    // The token has to be stored before the API uses the handset, so the constructor waits for it.
    SubmissionDevice() { finish(handset.storeToken(QStringLiteral("handset-token-1"))); }

    QNetworkAccessManager network;
    MemorySecureStore secrets;
    // Keeps a reference to secrets, which must therefore be declared above it.
    HandsetIdentity handset{secrets, [] { return uuidV4(); }};
};

// Each online case builds one rig, sets the platform's next answers by path, presses submit and
// moves the clock by hand. An answer must be set before the step that causes its request, because
// the request goes out within that step. Live statuses are not automatic either: after a renewal
// or a long wait the case has to feed one before a send can go.
class SubmissionRig
{
public:
    // Declared first because the queue, the host, the controller and m_startMs all take it or read
    // it while the rig is being built.
    FakeClock clock;
    SubmissionDevice device;
    std::unique_ptr<OnlinePrestartApi> api;
    std::unique_ptr<OnlinePrestartController> controller;
    SubmissionQueue store{clock};
    SubmissionTestHost host{clock};
    std::unique_ptr<ChecklistSubmitter> submitter;
    int onlineRecorded = 0;
    int recorded = 0;
    QList<double> factors;

    explicit SubmissionRig(testing::SimulatorFixture& platform, std::optional<KioskOperator> person = std::nullopt,
                           ChecklistSubmitter::RandomSource random = {})
        : m_sim(platform)
    {
        OnlinePrestartApiOptions apiOptions{.clock = &clock, .network = &device.network};
        // Each socket the API asks for becomes a hand-fed one, whatever its address and headers.
        // The lambda keeps this rig's address, so a rig has to stay where it was built.
        apiOptions.socketOpener = [this](QUrl, QList<std::pair<QByteArray, QByteArray>>) { return open(); };
        api = std::make_unique<OnlinePrestartApi>(
            QUrl(platform.origin()), device.handset,
            []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("web-session-1"); }, apiOptions);
        OnlinePrestartController::Options options;
        // A factor of 1 takes the chance out of the controller's own waits, as the submitter's
        // default source does further down.
        options.random = [] { return 1.0; };
        if (person) {
            // For a kiosk operator the reader finds no pass and the keeper drops what it is given,
            // so nothing from an earlier run can answer for the PIN.
            options.pinPassReader = [] { return std::optional<QString>(); };
            options.pinPassKeeper = [](const QString&) {};
        }
        controller = std::make_unique<OnlinePrestartController>(*api, submissionAssetId, prestartIdentity(person),
                                                                clock, std::move(options));
        // The first preparation is finished before the controller is wired to the submitter, so a
        // case starts with a ready capture and no change from it waiting to be handled.
        prepare();

        host.useGuide();
        host.inputs.kioskOperator = person;
        host.inputs.queue = &store.queue;
        host.inputs.onlineController = controller.get();
        // Must be the token that prepare() had the platform give out, as the screen is meant to
        // hold the capture it was opened with.
        host.inputs.captureToken = QStringLiteral("capture-1");
        host.inputs.onRecorded = [this] { ++recorded; };
        host.inputs.onOnlineRecorded = [this] { ++onlineRecorded; };
        ChecklistSubmitter::Options submitterOptions;
        submitterOptions.timeZone = submissionZone;
        // Without a source of its own a case gets the factor 1, which makes the waits exact: 2000
        // ms after the first failure and 4000 ms after the second.
        submitterOptions.random = random ? std::move(random) : ChecklistSubmitter::RandomSource([this] {
            factors.append(1.0);
            return 1.0;
        });
        submitter = std::make_unique<ChecklistSubmitter>(host, std::move(submitterOptions));
        // As the screen does: every change of the controller reaches the submission, after it.
        QObject::connect(controller.get(), &OnlinePrestartController::changed, submitter.get(), [this] {
            // The call is queued so that onOnline() runs once the controller has finished its
            // change, not in the middle of it. With the submitter as the context object, calls
            // still waiting are dropped when it is destroyed.
            QMetaObject::invokeMethod(
                submitter.get(),
                [this] {
                    // The task is started and not awaited; settle() is how the cases learn that
                    // its work has ended.
                    auto running = submitter->onOnline();
                    Q_UNUSED(running);
                },
                Qt::QueuedConnection);
        });
        // Counted after the first preparation, so requests() starts from zero for each case
        // although the simulator and its counters are shared by all of them.
        for (const QString& path : {submissionPreparePath(), submissionSubmitPath(), submissionLookupPath()})
            m_before[path] = m_sim.control().requestCount(path);
    }
    ~SubmissionRig()
    {
        // The submitter goes first, so no change raised while the controller is disposed of can
        // start another send. The faults are cleared last because the simulator outlives this rig
        // and serves the next case.
        submitter.reset();
        controller->dispose();
        m_sim.control().clearFaults();
    }

    static Json preparation(const QString& token)
    {
        // The capture runs for 600 s from the platform's start time, not from the moment of the
        // call. A case that has moved the clock past that must patch expires_at, or the renewed
        // capture would be expired on arrival.
        return Json{{"asset", {{"id", submissionAssetId}}},
                    {"guides", Json::array()},
                    {"observers", Json::array()},
                    {"server_time", submissionIso(submissionServerTime)},
                    {"phase", "checklist"},
                    {"state",
                     {{"asset_id", submissionAssetId},
                      {"status", "IGNITION_OFF_WILL_IMMOBILISE"},
                      {"pre_start_status", "0"},
                      {"observed_at", submissionIso(submissionServerTime)}}},
                    {"selected_template_id", submissionGuideId},
                    {"can_submit", true},
                    {"capture_token", token.toStdString()},
                    {"expires_at", submissionIso(submissionServerTime.addSecs(600))}};
    }

    /// The next preparation the platform answers, changed by `patch`.
    void answerPrepare(const QString& token, const Json& patch = Json::object())
    {
        // A merge patch replaces the keys it names, goes into nested objects and leaves the rest,
        // so a case writes down just what differs. A null in the patch would remove its key.
        Json body = preparation(token);
        body.merge_patch(patch);
        answer(submissionPreparePath(), 200, body);
    }
    void prepare()
    {
        // The order matters: the answer must wait before the request is made, and the live status
        // needs the socket that the preparation opens.
        answerPrepare(QStringLiteral("capture-1"));
        finish(controller->prepare(false, submissionGuideId));
        feedLive();
    }
    void answer(const QString& path, int status, const Json& body)
    {
        m_sim.control().answerRaw(path, submissionRawReply(status, body));
    }
    void refuse(const QString& path, int status, const QString& code)
    {
        // The detail text is built from the code, so the messages expected in the cases can be
        // traced back to the refusal that caused them.
        answer(path, status,
               Json{{"detail", QStringLiteral("Refused with %1.").arg(code).toStdString()},
                    {"code", code.toStdString()}});
    }
    Json receipt()
    {
        // Carries the same client UUID as the send and serves both as the answer to a submit and
        // as the result of a look-up. Its state takes the next observation number, so it is later
        // than the statuses fed so far at the same clock time.
        return Json{{"id", 41},
                    {"client_uuid", submissionUuid.toStdString()},
                    {"outcome", "success"},
                    {"state",
                     {{"asset_id", submissionAssetId},
                      {"status", "IGNITION_ON"},
                      {"history_id", 41},
                      {"client_uuid", submissionUuid.toStdString()},
                      {"observed_at", submissionIso(platformNow().addMSecs(++m_observations))}}},
                    {"answers", Json::array({Json{{"answer_id", 700}, {"question_id", 51}}})}};
    }
    void acceptSubmit() { answer(submissionSubmitPath(), 201, receipt()); }

    // The platform's time follows the fake clock from the moment the rig was built: after an
    // advance of 601 s it is 601 s past submissionServerTime.
    QDateTime platformNow() const { return submissionServerTime.addMSecs(clock.monotonicMs() - m_startMs); }
    /// A fresh live status on the newest socket.
    void feedLive()
    {
        // The pointer is empty once the controller has destroyed that socket. Throwing points at
        // the case's order of steps instead of at a null pointer.
        if (m_sockets.isEmpty() || !m_sockets.last())
            throw std::logic_error("No live socket is open.");
        // The counter adds one millisecond for each status, so two fed without moving the clock
        // still have rising times and the second counts as newer.
        m_sockets.last()->feed(
            Json{{"type", "prestart_state"},
                 {"state",
                  {{"asset_id", submissionAssetId},
                   {"status", "IGNITION_OFF_WILL_IMMOBILISE"},
                   {"pre_start_status", "0"},
                   {"observed_at", submissionIso(platformNow().addMSecs(++m_observations))}}}});
    }
    // Counts the sockets opened so far, including those since destroyed, so a growing number means
    // a new connection.
    int sockets() const { return int(m_sockets.size()); }
    int requests(const QString& path) const
    {
        // at() throws for a path whose starting count was not taken in the constructor, so a
        // mistyped path cannot read as zero requests.
        return m_sim.control().requestCount(path) - m_before.at(path);
    }
    Json lastBody(const QString& path) const { return decodeJson(m_sim.control().lastRequest(path).body); }

    /// Presses submit and waits until the submission has nothing in flight.
    void press()
    {
        finish(submitter->submit());
        settle();
    }
    /// Waits until no send is out and the controller is idle.
    void settle()
    {
        // The limit is ten seconds of real time, since the requests travel over real TLS; the fake
        // clock does not move here. Both sides must be idle, because a renewal keeps the
        // controller busy while no send is out.
        if (!QTest::qWaitFor([this] { return !submitter->sendingOnline() && !controller->isBusy(); }, 10000))
            throw std::logic_error("The submission did not settle.");
        // Lets the onOnline() calls queued by the last change of the controller run before the
        // case looks at the result.
        QCoreApplication::processEvents();
    }
    /// Runs the pending automatic attempt and waits for it.
    void fireRetry()
    {
        // Reads the wait from the submitter instead of taking a number from the case, so it also
        // serves jittered waits. A wait of 0 ms still has to be fired here, because timers on the
        // fake clock run when it is advanced.
        const auto delay = submitter->pendingRetryDelay();
        if (!delay)
            throw std::logic_error("No retry waits.");
        // In steps within the live status's freshness, each followed by a new status.
        std::chrono::milliseconds left = *delay;
        // A wait of 60 s becomes 30 s, a new status, and a last step of 30 s in which the retry
        // falls due; 71 s becomes 30, 30 and 11. In one jump the status would be too old by then
        // and the retry would wait for the connection instead of sending.
        while (left > 30s) {
            clock.advance(30s);
            feedLive();
            left -= 30s;
        }
        clock.advance(left);
        settle();
    }
    /// Waits for `done`, then for the submission to settle.
    bool waitFor(const std::function<bool()>& done)
    {
        // Settles even when the condition was not reached, so the case fails on its own check and
        // not with a request still under way.
        const bool reached = QTest::qWaitFor(done, 10000);
        settle();
        return reached;
    }
    /// The queued copy's state.
    std::optional<QueueState> queued()
    {
        // Empty means that no row exists for the UUID, which differs from a row in any state.
        const auto row = store.queue.submissionFor(submissionUuid);
        return row ? std::optional<QueueState>(row->state) : std::nullopt;
    }

private:
    QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> open()
    {
        // The caller gets the ownership; the rig keeps a guarded pointer, which turns null when
        // the socket is destroyed.
        auto socket = std::make_unique<SubmissionFedSocket>();
        m_sockets.append(socket.get());
        co_return socket;
    }

    testing::SimulatorFixture& m_sim;
    // Initialised before the constructor's body runs, as prepare() feeds a status and that already
    // needs platformNow().
    const qint64 m_startMs = clock.monotonicMs();
    // Shared by live statuses and receipts, so their observation times form one rising series.
    qint64 m_observations = 0;
    QList<QPointer<SubmissionFedSocket>> m_sockets;
    std::map<QString, int> m_before;
};

// One simulator serves the whole class and each case builds its own rig on it, so the TLS platform
// is started once while clock, queue, controller and screen are new each time.
class TestChecklistSubmissionOnline : public QObject
{
    Q_OBJECT

private slots:
    // The simulator is created here and not with the object, so it starts when the cases are about
    // to run and is taken down in cleanupTestCase().
    void initTestCase() { m_platform.emplace().useAsAppPlatform(); }
    void cleanupTestCase() { m_platform.reset(); }

    // The first send's refusal, by the rule that takes it.
    void aFailedSendFollowsItsRule_data()
    {
        // The rules fall into three groups: failures the submitter retries by itself and for which
        // submitting() stays true, conditions the operator can put right while the copy keeps
        // waiting, and refusals that mark the copy rejected. In retryMs, -1 stands for no retry
        // pending.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("submitting");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<qint64>("retryMs");
        QTest::addColumn<int>("queued");
        // The states travel as plain numbers so that an int column can hold them, with -1 left
        // free for a missing row.
        const int waiting = queueStateIndex(QueueState::awaitingOnlineConfirmation);
        const int rejected = queueStateIndex(QueueState::deadLettered);
        // After a 503 the pre-start may already be recorded, so the next step is a look-up. A 429
        // or 408 means that it was not taken, and the retry sends it again; hence the different
        // sentences for the same wait.
        QTest::newRow("a server failure may have landed")
            << 503 << QString() << ChecklistSubmitter::answerLostSentence << true << false << qint64(2000) << waiting;
        QTest::newRow("too many requests")
            << 429 << QString() << ChecklistSubmitter::unreachableSentence << true << false << qint64(2000) << waiting;
        QTest::newRow("a timed-out request")
            << 408 << QString() << ChecklistSubmitter::unreachableSentence << true << false << qint64(2000) << waiting;
        // The capture is at fault and not the connection, so there is no reason to wait: the retry
        // is due after 0 ms and renews the capture first.
        QTest::newRow("an expired capture is renewed at once")
            << 409 << "capture_expired" << ChecklistSubmitter::sendingAgainSentence << true << false << qint64(0)
            << waiting;
        // The copy keeps waiting, since the same pre-start can still be accepted once the operator
        // has dealt with the cause.
        QTest::newRow("a phase to put right")
            << 409 << "phase_in_use" << "Refused with phase_in_use." + ChecklistSubmitter::putRightSuffix << false
            << true << qint64(-1) << waiting;
        QTest::newRow("the web session refused")
            << 403 << "web_session" << "Refused with web_session." + ChecklistSubmitter::putRightSuffix << false << true
            << qint64(-1) << waiting;
        // There is no operator to ask for a PIN here, so the same code that opens the prompt in
        // the kiosk case counts as a plain refusal.
        QTest::newRow("a PIN without a kiosk operator is a refusal")
            << 403 << "pin_required" << "Refused with pin_required." << false << true << qint64(-1) << rejected;
        QTest::newRow("a refusal marks the copy rejected")
            << 400 << "answers_invalid" << "Refused with answers_invalid." << false << true << qint64(-1) << rejected;
        QTest::newRow("changed rules on the platform are a refusal")
            << 409 << "rules_changed" << "Refused with rules_changed." << false << true << qint64(-1) << rejected;
    }
    void aFailedSendFollowsItsRule()
    {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, submitting);
        QFETCH(bool, canRetry);
        QFETCH(qint64, retryMs);
        QFETCH(int, queued);
        SubmissionRig rig(*m_platform);
        rig.refuse(submissionSubmitPath(), status, code);
        // A preparation stands ready with the same token, for the renewal that belongs to the
        // retry.
        if (code == QStringLiteral("capture_expired"))
            rig.answerPrepare(QStringLiteral("capture-1"));

        rig.press();

        QCOMPARE(rig.submitter->message(), message);
        QCOMPARE(rig.submitter->submitting(), submitting);
        QCOMPARE(rig.submitter->canRetry(), canRetry);
        QVERIFY(!rig.submitter->mustClose());
        const auto pending = rig.submitter->pendingRetryDelay();
        QCOMPARE(pending ? pending->count() : qint64(-1), retryMs);
        QCOMPARE(rig.queued().has_value() ? queueStateIndex(*rig.queued()) : -1, queued);
        // The UUID is listed among the open online checklists exactly while the copy waits for
        // confirmation, and a rejected copy takes it off the list.
        QCOMPARE(OnlineChecklists::contains(submissionUuid), queued == queueStateIndex(QueueState::awaitingOnlineConfirmation));
        QCOMPARE(rig.onlineRecorded, 0);
        // Even the retry due after 0 ms has not gone out, because the clock has not been advanced
        // since the press.
        QCOMPARE(rig.requests(submissionSubmitPath()), 1);
    }

    // A look-up's failure, after a lost answer, by its rule.
    void aFailedLookupFollowsItsRule_data()
    {
        // Each row is the second failure in a series, since a 503 came first. A delayed retry
        // therefore waits 4000 ms, the second step of the back-off, and not 2000.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<qint64>("retryMs");
        // The platform answers for certain that it has no such pre-start, so sending it again
        // cannot record it twice and needs no wait.
        QTest::newRow("never received: sent again at once")
            << 404 << ChecklistSubmitter::sendingAgainNowSentence << false << qint64(0);
        QTest::newRow("the look-up failed on the platform")
            << 502 << ChecklistSubmitter::unreachableSentence << false << qint64(4000);
        // The look-up gave no answer either way, so the submitter neither sends again nor retries
        // by itself and leaves the next step to the operator.
        QTest::newRow("the look-up was refused")
            << 400 << "Refused with lookup_refused." + ChecklistSubmitter::checkReceivedSuffix << true << qint64(-1);
    }
    void aFailedLookupFollowsItsRule()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, canRetry);
        QFETCH(qint64, retryMs);
        SubmissionRig rig(*m_platform);
        rig.refuse(submissionSubmitPath(), 503, QString());
        rig.press();
        // The controller remembers which UUID is in doubt. This is what turns the next attempt
        // into a look-up.
        QCOMPARE(rig.controller->uncertainUuid(), std::optional<QString>(submissionUuid));

        rig.refuse(submissionLookupPath(), status, QStringLiteral("lookup_refused"));
        rig.fireRetry();

        // One look-up and still one send: the retry asked about the pre-start and did not repeat
        // it.
        QCOMPARE(rig.requests(submissionLookupPath()), 1);
        QCOMPARE(rig.requests(submissionSubmitPath()), 1);
        QCOMPARE(rig.submitter->message(), message);
        QCOMPARE(rig.submitter->canRetry(), canRetry);
        const auto pending = rig.submitter->pendingRetryDelay();
        QCOMPARE(pending ? pending->count() : qint64(-1), retryMs);
    }

    // Failures of the retried kinds back off 2, 4, 8, 16, 32 s and then 60 s for good, each
    // within 20 % either way; the receipt ends it.
    void retriesBackOffOnTheClock()
    {
        // The seed makes the series of factors the same in each run, so a wait outside its bounds
        // can be reproduced.
        auto jitter = OnlinePrestartController::seededJitter(9001);
        SubmissionRig rig(*m_platform, std::nullopt, [jitter] { return jitter(); });
        // The last two entries are equal to show that the wait stays at 60 s once it has got
        // there.
        const QList<qint64> bases{2000, 4000, 8000, 16000, 32000, 60000, 60000};
        // One reply serves as many requests as there are bases, so the failures run out exactly
        // when the receipt is due.
        m_platform->control().answerRaw(submissionSubmitPath(),
                                   submissionRawReply(429, Json{{"detail", "Slow down."}}), int(bases.size()));
        rig.press();
        for (int i = 0; i < bases.size(); ++i) {
            const auto pending = rig.submitter->pendingRetryDelay();
            QVERIFY2(pending, qPrintable(QStringLiteral("no retry after failure %1").arg(i + 1)));
            // For the first failure this allows 1600 ms up to but not including 2400 ms.
            // Whole-number arithmetic is exact here, as each base is a multiple of ten.
            QVERIFY2(pending->count() >= bases[i] * 8 / 10 && pending->count() < bases[i] * 12 / 10,
                     qPrintable(QStringLiteral("attempt %1 waits %2 ms").arg(i).arg(pending->count())));
            QCOMPARE(rig.submitter->message(), ChecklistSubmitter::unreachableSentence);
            QCOMPARE(rig.requests(submissionSubmitPath()), i + 1);
            // The receipt is set before the last retry is fired, because the request goes out
            // inside fireRetry().
            if (i + 1 == bases.size())
                rig.acceptSubmit();
            rig.fireRetry();
            if (i + 1 < bases.size())
                rig.feedLive();
        }
        QCOMPARE(rig.requests(submissionSubmitPath()), int(bases.size()) + 1);
        QCOMPARE(rig.onlineRecorded, 1);
        // Success puts the count of attempts back to zero, so a later failure would begin at 2 s
        // again.
        QCOMPARE(rig.submitter->retryAttempts(), 0);
        QVERIFY(!rig.submitter->pendingRetryDelay());
    }

    // Two immediate requests in a row: the first goes at once, the second waits its turn.
    void twoImmediateRetriesGiveOneDelayed()
    {
        SubmissionRig rig(*m_platform);
        rig.refuse(submissionSubmitPath(), 409, QStringLiteral("capture_expired"));
        rig.answerPrepare(QStringLiteral("capture-1"));
        rig.press();
        QCOMPARE(rig.submitter->pendingRetryDelay(), std::optional<std::chrono::milliseconds>(0ms));
        QVERIFY(rig.submitter->lastRetryImmediate());

        // The same refusal a second time, with a renewed capture in between, would loop without a
        // pause if each expired capture were retried at once.
        rig.refuse(submissionSubmitPath(), 409, QStringLiteral("capture_expired"));
        rig.answerPrepare(QStringLiteral("capture-1"));
        rig.fireRetry();
        // The renewal needs a live status before the send may go, so one is fed after the retry
        // has been fired. The wait below then covers both the second send and the retry it leads
        // to.
        rig.feedLive();
        QVERIFY(rig.waitFor([&] { return rig.requests(submissionSubmitPath()) == 2 && rig.submitter->pendingRetryDelay(); }));
        // One renewal for two sends: the capture is renewed when the retry runs and not at the
        // moment of the refusal.
        QCOMPARE(rig.requests(submissionPreparePath()), 1);
        // The immediate retry counted as an attempt, so this second one waits 2000 * 2 = 4000 ms.
        QCOMPARE(rig.submitter->pendingRetryDelay(), std::optional<std::chrono::milliseconds>(4000ms));
        QVERIFY(!rig.submitter->lastRetryImmediate());
        QCOMPARE(rig.submitter->message(), ChecklistSubmitter::sendingAgainSentence);
    }

    // Pressing again after a failed send sends the very same pre-start, whatever changed on screen.
    void pressingAgainSendsTheFrozenPayload()
    {
        SubmissionRig rig(*m_platform);
        rig.refuse(submissionSubmitPath(), 409, QStringLiteral("phase_in_use"));
        rig.press();
        QVERIFY(rig.submitter->canRetry());
        const Json first = rig.lastBody(submissionSubmitPath());

        // An answer, a reading and the time all change. A payload built anew would differ from the
        // first in answers, reported hours and completion time.
        rig.host.questions[0].answer = false;
        rig.host.hours = QStringLiteral("900");
        rig.clock.advance(5s);
        rig.feedLive();
        rig.acceptSubmit();
        rig.press();

        QCOMPARE(rig.requests(submissionSubmitPath()), 2);
        const Json second = rig.lastBody(submissionSubmitPath());
        // The whole bodies are compared, so a field added to the payload later is covered too.
        // Sending different content under the same client UUID would leave it unclear which
        // version was recorded.
        QVERIFY2(first == second, (first.dump() + " != " + second.dump()).c_str());
        QCOMPARE(submissionDump(second["client_uuid"]), submissionDump(Json(submissionUuid.toStdString())));
        QCOMPARE(submissionDump(second["answers"][0]["answer"]), QStringLiteral("true"));
        QCOMPARE(rig.onlineRecorded, 1);
    }

    // The whole road: staged before it goes, the receipt stored with the queued copy, the draft
    // closed, the UUID off the open checklists, onOnlineRecorded called.
    void anAcceptedSendIsRecorded()
    {
        SubmissionRig rig(*m_platform);
        rig.acceptSubmit();
        rig.press();

        QCOMPARE(rig.onlineRecorded, 1);
        // onRecorded runs for an online success as well, beside the online hook, and each runs
        // once.
        QCOMPARE(rig.recorded, 1);
        QCOMPARE(rig.host.draftsClosed, 1);
        QVERIFY(rig.host.exits.isEmpty());
        QVERIFY(!OnlineChecklists::contains(submissionUuid));
        const auto row = rig.store.queue.submissionFor(submissionUuid);
        QVERIFY(row);
        // The copy was staged before the send, so success changes its state instead of adding a
        // row. The server id is the receipt's 41.
        QCOMPARE(row->state, QueueState::uploaded);
        QCOMPARE(row->serverId, std::optional<qint64>(41));
        // The receipt ties question 51 to answer 700, and the pair must be readable from the
        // stored row later on.
        QCOMPARE(OutboundQueue::storedAnswerIds(*row), (std::map<qint64, qint64>{{51, 700}}));
        const Json sent = rig.lastBody(submissionSubmitPath());
        // The flag is the opposite of the offline payload's, and the capture token ties the send
        // to the preparation it was answered under.
        QCOMPARE(submissionDump(sent["submitted_offline"]), QStringLiteral("false"));
        QCOMPARE(submissionDump(sent["capture_token"]), QStringLiteral("\"capture-1\""));
        QCOMPARE(submissionDump(sent["taking_over"]), QStringLiteral("false"));
    }

    // The offset-less completion text is the device's local time when it is staged.
    void theStagedCompletionTimeIsLocal()
    {
        SubmissionRig rig(*m_platform);
        // A refusal that leaves the copy waiting makes the staged row easy to inspect: nothing
        // retries and no receipt changes it.
        rig.refuse(submissionSubmitPath(), 409, QStringLiteral("phase_in_use"));
        rig.press();
        QCOMPARE(submissionDump(rig.lastBody(submissionSubmitPath())["completed_at"]),
                 QStringLiteral("\"2024-03-05T10:00:00.000\""));
        const auto row = rig.store.queue.submissionFor(submissionUuid);
        QVERIFY(row);
        // Text and row describe one moment in two ways: 10:00 local time in the payload, the
        // instant of midnight UTC in the row.
        QCOMPARE(row->completedAt.toMSecsSinceEpoch(), FakeClock::defaultStartMs);
    }

    // Without onOnlineRecorded the live status takes the checklist's place.
    void withoutTheOnlineHookTheLiveStatusFollows()
    {
        SubmissionRig rig(*m_platform);
        rig.host.inputs.onOnlineRecorded = nullptr;
        rig.acceptSubmit();
        rig.press();
        QCOMPARE(rig.host.liveStatusShown, 1);
        QVERIFY(rig.host.exits.isEmpty());
    }

    // A lost answer is looked up rather than sent again; the look-up finds it.
    void aLostAnswerIsReconciled()
    {
        SubmissionRig rig(*m_platform);
        // The request still arrives and is counted, but its reply does not come back, so the
        // device cannot know whether the pre-start was recorded.
        m_platform->control().dropBeforeReply(submissionSubmitPath());
        rig.press();
        QCOMPARE(rig.submitter->message(), ChecklistSubmitter::answerLostSentence);
        QVERIFY(rig.submitter->submitting());

        // The look-up returns the same receipt a submit would have returned, and it must lead to
        // the same end: the hook called and the copy marked uploaded.
        rig.answer(submissionLookupPath(), 200, rig.receipt());
        rig.fireRetry();

        QCOMPARE(rig.requests(submissionSubmitPath()), 1);
        QCOMPARE(rig.requests(submissionLookupPath()), 1);
        QCOMPARE(rig.onlineRecorded, 1);
        QCOMPARE(rig.queued(), std::optional<QueueState>(QueueState::uploaded));
    }

    // A look-up that finds nothing sends the same pre-start again at once.
    void aLookupNotFoundSendsAgain()
    {
        SubmissionRig rig(*m_platform);
        rig.refuse(submissionSubmitPath(), 503, QString());
        rig.press();
        rig.refuse(submissionLookupPath(), 404, QStringLiteral("not_found"));
        rig.fireRetry();
        QCOMPARE(rig.submitter->message(), ChecklistSubmitter::sendingAgainNowSentence);

        // The second fireRetry() runs the attempt due after 0 ms, which is a send again now that
        // the doubt has been cleared. The receipt has to be set before it.
        rig.acceptSubmit();
        rig.fireRetry();

        QCOMPARE(rig.requests(submissionSubmitPath()), 2);
        QCOMPARE(rig.requests(submissionLookupPath()), 1);
        QCOMPARE(rig.onlineRecorded, 1);
        // The UUID must be the one first sent, or the platform would have no means to recognise a
        // repeat.
        QCOMPARE(submissionDump(rig.lastBody(submissionSubmitPath())["client_uuid"]),
                 submissionDump(Json(submissionUuid.toStdString())));
    }

    // A capture window that ran out while the operator answered is renewed before the send.
    void anExpiredCaptureIsRenewedFirst()
    {
        SubmissionRig rig(*m_platform);
        // One second past the 600 s that preparation() gives the capture.
        rig.clock.advance(601s);
        QVERIFY(rig.controller->captureExpired());
        // The default expiry lies in the past by now, so the new capture is given 600 s from the
        // platform's present time.
        rig.answerPrepare(QStringLiteral("capture-1"),
                          Json{{"expires_at", submissionIso(rig.platformNow().addSecs(600))}});
        // The renewal opens a new socket, and the status must be fed to that one. The case
        // therefore waits for the count to grow before feeding.
        const int socketsBefore = rig.sockets();
        rig.press();
        QCOMPARE(rig.requests(submissionPreparePath()), 1);
        QVERIFY(QTest::qWaitFor([&] { return rig.sockets() > socketsBefore; }, 5000));
        QCOMPARE(rig.submitter->message(), ChecklistSubmitter::waitingForConnectionSentence);
        QVERIFY(rig.submitter->submitWhenReady());

        // The receipt is set first because the live status on the next line is what releases the
        // waiting send.
        rig.acceptSubmit();
        rig.feedLive();
        QVERIFY(QTest::qWaitFor([&] { return rig.onlineRecorded == 1; }, 5000));
        QCOMPARE(rig.requests(submissionSubmitPath()), 1);
        QVERIFY(!rig.submitter->submitWhenReady());
    }

    // A guide changed on the platform: the staged copy is refused and only the close is left.
    void aChangedGuideLeavesOnlyTheClose_data()
    {
        // The sentence about the full pre-start needs all three: standard questions on screen, a
        // repeat use, and a preparation that now requires the full questions. The last row lacks
        // the repeat use and gets the general sentence.
        QTest::addColumn<bool>("standardQuestions");
        QTest::addColumn<bool>("repeatUse");
        QTest::addColumn<bool>("requiresFull");
        QTest::addColumn<QString>("message");
        QTest::newRow("the guide changed") << false << false << true << ChecklistSubmitter::guideChangedSentence;
        QTest::newRow("the full pre-start is now due")
            << true << true << true << ChecklistSubmitter::fullPrestartDueSentence;
        QTest::newRow("standard questions without repeat use")
            << true << false << true << ChecklistSubmitter::guideChangedSentence;
    }
    void aChangedGuideLeavesOnlyTheClose()
    {
        QFETCH(bool, standardQuestions);
        QFETCH(bool, repeatUse);
        QFETCH(bool, requiresFull);
        QFETCH(QString, message);
        SubmissionRig rig(*m_platform);
        // Standard questions go without a guide, and both are answered so that the checklist is
        // complete.
        if (standardQuestions) {
            rig.host.inputs.guide.reset();
            rig.host.questions = PrestartQuestion::standardQuestions();
            rig.host.questions[0].answer = true;
            rig.host.questions[1].answer = true;
        }
        rig.host.inputs.repeatUse = repeatUse;
        // Listing the token makes the host say that the renewed preparation asks something else,
        // which is how the change of guide is played.
        rig.host.changedTokens = {QStringLiteral("capture-2")};
        // The first send is refused for its capture; the renewed one asks other questions.
        rig.refuse(submissionSubmitPath(), 409, QStringLiteral("capture_expired"));
        rig.answerPrepare(QStringLiteral("capture-2"), Json{{"requires_full_questions", requiresFull}});
        rig.press();
        // After the first refusal the copy is still waiting; it is rejected when the renewal shows
        // the change, not because the capture expired.
        QCOMPARE(rig.queued(), std::optional<QueueState>(QueueState::awaitingOnlineConfirmation));
        rig.fireRetry();
        rig.feedLive();
        QVERIFY(rig.waitFor([&] { return rig.submitter->mustClose(); }));

        QCOMPARE(rig.submitter->message(), message);
        QVERIFY(rig.submitter->mustClose());
        QVERIFY(!rig.submitter->submitting());
        QCOMPARE(rig.queued(), std::optional<QueueState>(QueueState::deadLettered));
        // The row keeps the same sentence the operator saw, so the reason can still be read after
        // the checklist is closed.
        QCOMPARE(rig.store.queue.submissionFor(submissionUuid)->lastError, std::optional<QString>(message));
        QVERIFY(!OnlineChecklists::contains(submissionUuid));
        // The renewed capture was not used for a send: the answers belong to questions the
        // platform no longer asks.
        QCOMPARE(rig.requests(submissionSubmitPath()), 1);
        QCOMPARE(rig.onlineRecorded, 0);
    }

    // The platform asks for the kiosk operator's PIN: asked again, checked by a new preparation
    // with it, then sent at once.
    void aPinIsAskedAgainForTheKioskOperator_data()
    {
        QTest::addColumn<QStringList>("pins");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the PIN is accepted") << QStringList{QStringLiteral("2468")} << true;
        QTest::newRow("the operator leaves the prompt") << QStringList{} << false;
    }
    void aPinIsAskedAgainForTheKioskOperator()
    {
        QFETCH(QStringList, pins);
        QFETCH(bool, accepted);
        SubmissionRig rig(*m_platform, KioskOperator{77, QStringLiteral("Ana")});
        rig.host.pins = pins;
        rig.refuse(submissionSubmitPath(), 403, QStringLiteral("pin_required"));
        // Set for both rows, though the one where the operator leaves the prompt does not take it;
        // the rig's destructor clears the control afterwards.
        rig.answerPrepare(QStringLiteral("capture-1"));
        rig.press();

        QCOMPARE(rig.host.pinTitles, QStringList{ChecklistSubmitter::pinPromptTitle});
        if (!accepted) {
            QCOMPARE(rig.submitter->message(), ChecklistSubmitter::pinNeededSentence);
            QVERIFY(rig.submitter->canRetry());
            QVERIFY(!rig.submitter->submitting());
            // Without a PIN there is nothing to check, so no preparation goes out. The copy keeps
            // waiting and the operator may try again.
            QCOMPARE(rig.requests(submissionPreparePath()), 0);
            QCOMPARE(rig.queued(), std::optional<QueueState>(QueueState::awaitingOnlineConfirmation));
            return;
        }
        QCOMPARE(rig.requests(submissionPreparePath()), 1);
        // The PIN travels in the preparation alone. The submission's identity, compared further
        // down, carries the mode and the operator's id without it.
        QCOMPARE(submissionDump(rig.lastBody(submissionPreparePath())["identity"]),
                 submissionDump(Json{{"mode", "pin"}, {"operator_id", 77}, {"pin", "2468"}}));
        QCOMPARE(rig.submitter->message(), ChecklistSubmitter::sendingAgainSentence);
        QCOMPARE(rig.submitter->pendingRetryDelay(), std::optional<std::chrono::milliseconds>(0ms));
        // The new preparation needs a live status before the retry due after 0 ms can send.
        rig.feedLive();
        rig.acceptSubmit();
        rig.fireRetry();
        QCOMPARE(rig.requests(submissionSubmitPath()), 2);
        QCOMPARE(submissionDump(rig.lastBody(submissionSubmitPath())["identity"]),
                 submissionDump(Json{{"mode", "pin"}, {"operator_id", 77}}));
        QCOMPARE(rig.onlineRecorded, 1);
    }

    // A send while an update is prepared waits, and goes when the preparation ends.
    void aSendWaitsForAnUpdatePreparation()
    {
        SubmissionRig rig(*m_platform);
        rig.host.preparing = true;
        rig.press();
        QVERIFY(rig.submitter->submitWhenReady());
        // The payload is fixed at the press although nothing has been sent, so changes on screen
        // during the wait do not reach the platform.
        QVERIFY(rig.submitter->frozen());
        QCOMPARE(rig.requests(submissionSubmitPath()), 0);

        rig.host.preparing = false;
        rig.acceptSubmit();
        // A change of the host's flag raises no signal, so the case calls onOnline() itself, as
        // the controller's changes do elsewhere through the rig's connection.
        finish(rig.submitter->onOnline());
        rig.settle();
        QCOMPARE(rig.requests(submissionSubmitPath()), 1);
        QCOMPARE(rig.onlineRecorded, 1);
    }

    // A retry that falls due while the screen is locked waits for the unlock instead.
    void aRetryWhileLockedWaits()
    {
        SubmissionRig rig(*m_platform);
        rig.refuse(submissionSubmitPath(), 429, QString());
        rig.press();
        // Locked after the failure and before the retry, so it is the timer and not a press that
        // meets the lock.
        rig.host.locked = true;
        rig.fireRetry();
        // The attempt is turned into a waiting send instead of being dropped, and submitting()
        // stays true so the operator is not asked to press again.
        QVERIFY(rig.submitter->submitWhenReady());
        QCOMPARE(rig.requests(submissionSubmitPath()), 1);
        QVERIFY(rig.submitter->submitting());
    }

private:
    std::optional<testing::SimulatorFixture> m_platform;
};

} // namespace

// The test classes live in an unnamed namespace and cannot be named from another source file, so
// these two functions hand them out as plain QObjects owned by the caller. The moc include at the
// end of the file is needed because the classes with Q_OBJECT are defined in a source file and not
// in a header.
std::unique_ptr<QObject> makeChecklistSubmissionOfflineTest()
{
    return std::make_unique<TestChecklistSubmissionOffline>();
}

std::unique_ptr<QObject> makeChecklistSubmissionOnlineTest()
{
    return std::make_unique<TestChecklistSubmissionOnline>();
}

} // namespace vantorel

#include "test_checklist_submission.moc"
