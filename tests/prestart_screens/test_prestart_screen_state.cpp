// The checklist screen's state, headless: real cache and queue databases, a real draft store and
// photo store in a temporary folder, a kiosk session and an update lifecycle of the test's own,
// all on a FakeClock. Opening (questions, order, observers), the kiosk lock gate and its
// hand-over, back while locked, the moved kiosk, the app lifecycle, update refusals, and every
// draft road: the scope, the one writer, the notice, resume after a restart, discard and the
// drafts that must not come back.
#include "prestart_screens_tests.h"
#include "prestart_stores_fixture.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "core/uuid.h"
#include "desktop/windows_update_lifecycle.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/pin_identifier.h"
#include "kiosk/pin_sign_in_panel.h"
#include "navigation/frame_source.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/checklist/prestart_photos.h"
#include "prestart_screens/checklist/prestart_screen_state.h"
#include "prestart_screens/history/prestart_history_screen.h"
#include "prestart_screens/signature/signature_controller.h"
#include "support/core/fake_clock.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>

namespace vantorel {
namespace {

using namespace std::chrono_literals;
using testing::finish;
using testing::waitUntil;

// Assets for every draft scope: 1 drafts with checklist 10; 2 is not offline-eligible; 3 has a
// pre-start under way; 4 has no checklist (the standard questions draft); 5 has checklists but
// is opened on the standard questions; 6 is linked to another checklist than the one shown.
constexpr const char* screenStateFleet = R"({"server_time": "2024-03-04T22:00:00Z", "user": {"website_user_id": 7},
    "stale_sync_warning_days": 3,
    "assets": [
        {"id": 1, "asset_reference": "R-100", "asset_name": "Loader", "guide_ids": [10], "pre_start_status": "0",
         "hour_meter": 120.5},
        {"id": 2, "asset_reference": "R-200", "asset_name": "Crane", "guide_ids": [10], "pre_start_status": "0",
         "offline_eligible": false},
        {"id": 3, "asset_reference": "R-300", "asset_name": "Dozer", "guide_ids": [10], "pre_start_status": "1"},
        {"id": 4, "asset_reference": "R-400", "asset_name": "Truck", "pre_start_status": "0"},
        {"id": 5, "asset_reference": "R-500", "asset_name": "Forklift", "guide_ids": [10], "pre_start_status": "0"},
        {"id": 6, "asset_reference": "R-600", "asset_name": "Grader", "guide_ids": [11], "pre_start_status": "0"}],
    "guides": [{"id": 10, "title": "Daily check", "nominate_observer": true, "signature_required": true,
                "questions": [{"id": 101, "question_title": "Tyres sound?", "order": 1},
                              {"id": 102, "question_title": "Lights work?", "order": 2, "no_still_operates": true},
                              {"id": 103, "question_title": "Horn works?", "order": 3}],
                "documents": [{"id": 201, "document_title": "Manual", "document_url": "/docs/201.pdf"},
                              {"id": 202, "document_title": "Permit", "document_url": "/docs/202.pdf"}]},
               {"id": 11, "title": "Other", "questions": [{"id": 111, "question_title": "Other?"}]},
               {"id": 12, "title": "Shuffled", "randomise_questions": true,
                "questions": [{"id": 121, "order": 1}, {"id": 122, "order": 2}, {"id": 123, "order": 3},
                              {"id": 124, "order": 4}, {"id": 125, "order": 5}, {"id": 126, "order": 6}]}],
    "observers": [{"id": 31, "full_name": "Olive Observer"}]})";

// The PIN check below hands out these same two values, so the tests can compare the signed-in
// operator with them directly. Anna is the one kioskInputs() signs in, which makes Ben the
// stranger in every lock test that needs one.
const KioskOperator screenStateAnna{41, QStringLiteral("Anna Lee")};
const KioskOperator screenStateBen{42, QStringLiteral("Ben Ortiz")};

/// The device's PIN check as the lock gate's keypad uses it: "1111" is Anna's, "2222" Ben's.
class ScreenStatePins final : public PinIdentifier
{
public:
    // Holds a reference, so the clock has to outlive this object. In the rig it does: the clock
    // belongs to the base class, which is built before the rig's own members and destroyed after
    // them.
    explicit ScreenStatePins(Clock& clock)
        : m_clock(clock)
    { }

    // The answer is the same default lockout each time. Wrong PINs are not counted here, so no
    // test can run into a lockout by pressing digits.
    QCoro::Task<PinLockout> lockout() override { co_return PinLockout{}; }
    // The first argument is ignored, so a PIN works for whatever id is passed. The PIN is taken by
    // value because a coroutine keeps its own copy of such a parameter, while a reference could
    // dangle if the coroutine ever waited.
    QCoro::Task<PinOutcome> identify(qint64, QString pin) override
    {
        if (pin == QLatin1String("1111"))
            co_return PinOutcome::pinAccepted(screenStateAnna);
        if (pin == QLatin1String("2222"))
            co_return PinOutcome::pinAccepted(screenStateBen);
        co_return PinOutcome::pinNotRecognised();
    }
    // Refuses whatever it is given. An unlock in these tests therefore has to come through
    // identify(), and a gate that asked here instead would never open.
    QCoro::Task<PinOutcome> verify(PinEntry, QString) override { co_return PinOutcome::pinNotRecognised(); }
    // The list is the same two people for any id. Its ids and names come from the constants above,
    // so the names a keypad lists and the operator identify() returns cannot drift apart.
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64) override
    {
        PinEntry anna;
        anna.websiteUserId = screenStateAnna.websiteUserId;
        anna.fullName = screenStateAnna.displayName;
        anna.pinLength = 4;
        // Starting from Anna's entry carries the PIN length of 4 over to Ben. That length has to
        // match the PINs identify() knows, "1111" and "2222", so a longer test PIN means a change
        // here too.
        PinEntry ben = anna;
        ben.websiteUserId = screenStateBen.websiteUserId;
        ben.fullName = screenStateBen.displayName;
        co_return QList<PinEntry>{anna, ben};
    }
    // The time comes from the test's clock, so it moves when a test advances it and not with the
    // wall clock.
    QDateTime now() const override { return m_clock.now(); }
    bool identifiesUnlisted() const override { return false; }

private:
    Clock& m_clock;
};

/// The app's lifecycle as the test sets it.
class ScreenStateLifecycleSource final : public LifecycleSource
{
public:
    LifecycleInputs inputs() const override { return current; }
    // Both fields are written before the signal goes out, because a listener reads them back
    // through inputs() and must not see a new state with an old visibility. The lifecycle tests
    // check the effect right after this call, without running the event loop, so they count on
    // listeners being called directly.
    void set(Qt::ApplicationState state, bool shown)
    {
        current.application = state;
        current.windowShown = shown;
        emit changed();
    }
    LifecycleInputs current;
};

/// A cache, a queue, the documents and support folders, a kiosk session and an update lifecycle
/// in a folder of their own, on a fake clock. Writes to the support folder can be held back.
struct ScreenStateRig : testing::PrestartStoresFixture
{
    // The members from here down are initialised from `clock` and `folder` of the base class,
    // which exist before them. Their order among themselves matters where one uses another, so new
    // members that depend on these belong below.
    KioskSession kiosk{clock};
    WindowsUpdateLifecycle updates{clock};
    std::shared_ptr<ScreenStatePins> pins = std::make_shared<ScreenStatePins>(clock);
    // Photo copies are looked for under this folder and drafts under `support`. Keeping the two
    // apart lets a test break or count one without touching the other.
    QString documents = folder.filePath(QStringLiteral("documents"));
    QString support = folder.filePath(QStringLiteral("support"));
    /// While set, every look-up of the support folder waits for it: a slow disk.
    std::shared_ptr<std::optional<OneShot<>>> gate = std::make_shared<std::optional<OneShot<>>>();
    // Counts look-ups of the support folder as they begin, before any wait on the gate. Tests use
    // the difference between two readings as a count of draft writes, for example before + 2 for
    // two writes.
    std::shared_ptr<int> supportLookups = std::make_shared<int>(0);
    /// The next picked images; an empty queue leaves the pick waiting on `pickGate`.
    std::shared_ptr<QStringList> picks = std::make_shared<QStringList>();
    // This gate matters only while `picks` is empty. With a file queued the pick returns it
    // without looking here, and with no file and no gate the pick ends at once with nothing
    // chosen.
    std::shared_ptr<std::optional<OneShot<>>> pickGate = std::make_shared<std::optional<OneShot<>>>();

    ScreenStateRig()
    {
        // The providers in services() only return these paths and create nothing, so the folders
        // are made up front.
        QDir().mkpath(documents);
        QDir().mkpath(support);
        // A throw stops the test at once if the assets cannot be loaded. Otherwise the failure
        // would show up later, in asset() or guide(), as an unchecked read of an empty result.
        const bool imported = importSnapshot(screenStateFleet, clock.now());
        if (!imported)
            throw std::runtime_error("fleet not imported");
    }

    // A closed screen's last save and release go on after it; they read this cache and folder,
    // which the app keeps for its whole run. Each round lets every step already asked for end.
    ~ScreenStateRig()
    {
        // The gates are opened before the rounds below, since a call still waiting on one could
        // never end, however many rounds ran. A test may have set its gate already, as
        // photoArrivingWhenLockedIsDropped does, so a second set has to be harmless.
        if (*gate)
            (*gate)->set();
        if (*pickGate)
            (*pickGate)->set();
        // Within a round the order counts: the thread pool runs dry first, and processEvents()
        // then delivers what its work posted. That delivery can start new work, which the next
        // round picks up. Twelve is a fixed bound and not a check that nothing is left, so a much
        // longer chain of closing steps would need more rounds.
        for (int round = 0; round < 12; ++round) {
            finish(cache.meta());
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    // Each call builds a new set of services over the same shared state. Two screens, or a screen
    // and the store in stored(), therefore see the same gate, counter and picks.
    PrestartScreenServices services() const
    {
        PrestartScreenServices services;
        // The method is const, so the clock is const here too, while the services take a pointer
        // they may change it through. The rig object itself is not const in these tests. The
        // pointer is plain, so the rig has to outlive whatever uses the services.
        services.clock = const_cast<FakeClock*>(&clock);
        services.brandName = QStringLiteral("Acme Fleet");
        // This address becomes part of a draft's scope: the scope test reads the same string back
        // through origin().
        services.platformOrigin = QUrl(QStringLiteral("https://fleet.example"));
        // Copied into a local so that the lambda captures the string and not `this`. The shared
        // pointers below are copied for the same reason, which leaves the callbacks independent of
        // the rig object.
        const QString documentsFolder = documents;
        services.documentsDirectory = [documentsFolder]() -> QCoro::Task<QString> { co_return documentsFolder; };
        const QString supportFolder = support;
        const auto held = gate;
        const auto lookups = supportLookups;
        // The captures live in the function object and not in the coroutine's frame, and the
        // folder is read after the wait. Whoever holds this function has to keep it until a call
        // in progress has ended.
        services.supportDirectory = [supportFolder, held, lookups]() -> QCoro::Task<QString> {
            // Counted before the wait, so a test can see that a write has begun and is now held:
            // the count rises while the call has not yet returned.
            ++*lookups;
            if (*held) {
                // The call waits on its own copy. Tests empty the optional while a call is still
                // waiting, and a reference into it would then point at nothing.
                const OneShot<> wait = **held;
                co_await wait;
            }
            co_return supportFolder;
        };
        const auto queued = picks;
        const auto pickHeld = pickGate;
        // A queued file is returned at once. With an empty queue and a gate the call waits, and
        // then looks at the queue again, so a file added during the wait is the one returned.
        services.pickImage = [queued, pickHeld]() -> QCoro::Task<std::optional<QString>> {
            if (queued->isEmpty() && *pickHeld) {
                const OneShot<> wait = **pickHeld;
                co_await wait;
            }
            // Reached with an empty queue when there is no gate, or when the gate opened and still
            // nothing had been added. The empty result stands for a pick that ended without an
            // image.
            if (queued->isEmpty())
                co_return std::nullopt;
            // First in, first out, and each path is handed over once. A test that takes three
            // photos has to queue three files.
            co_return queued->takeFirst();
        };
        return services;
    }

    // The result is read without a check, so the id has to be in the cache: 1 to 6 for assets in
    // the fleet above, and 10 to 12 for guide() below.
    CachedAsset asset(qint64 id) { return *finish(cache.assetById(id)); }
    GuideBundle guide(qint64 id) { return *finish(cache.guide(id)); }

    /// A guide id of 0: the standard questions.
    PrestartScreenInputs inputs(qint64 assetId, qint64 guideId)
    {
        // The asset and guide are read from the cache at the time of the call. Later changes to
        // the cache do not reach inputs made earlier, and a test may edit its copy without
        // changing what the cache holds.
        PrestartScreenInputs inputs;
        inputs.asset = asset(assetId);
        if (guideId)
            inputs.guide = guide(guideId);
        // Plain pointers into the rig. The tests declare the rig before the screen, so the screen
        // is destroyed first.
        inputs.cache = &cache;
        inputs.queue = &queue;
        return inputs;
    }

    /// Anna's pre-start on the kiosk, with her signed in.
    PrestartScreenInputs kioskInputs(qint64 assetId, qint64 guideId)
    {
        // Building kiosk inputs has a side effect: the shared session is signed in from here on,
        // even if the screen is opened later. The same operator is then given to the inputs, so
        // the session and the screen agree on whose pre-start it is.
        kiosk.signIn(screenStateAnna);
        PrestartScreenInputs made = inputs(assetId, guideId);
        made.kioskOperator = screenStateAnna;
        made.pinCheck = pins;
        return made;
    }

    /// `with`: services in place of the rig's own.
    std::unique_ptr<PrestartScreenState> make(PrestartScreenInputs inputs, AppLifecycle* lifecycle = nullptr,
                                              std::optional<PrestartScreenServices> with = std::nullopt)
    {
        // The kiosk session and update lifecycle are handed to every screen, including those made
        // from plain inputs(). What sets a kiosk pre-start apart is the operator and PIN check
        // that kioskInputs() fills in.
        PrestartScreenHooks hooks;
        hooks.kioskSession = &kiosk;
        hooks.updates = &updates;
        hooks.lifecycle = lifecycle;
        // `with` replaces the whole set of services and is not merged with the rig's. A test that
        // wants to change one service starts from services() and edits that copy.
        return std::make_unique<PrestartScreenState>(std::move(inputs), with ? *with : services(), hooks);
    }

    /// `state` as the checklist route on top of `stack`, opened, with its draft looked up.
    static Route* openOn(RouteStack& stack, PrestartScreenState& state)
    {
        // The order is attach, push, open. The screen knows its route before it opens, and it
        // opens as the top of the stack, which is how the tests on back and on leaving need it.
        auto* route = new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"),
                                QUrl(QStringLiteral("qrc:/screen-state-test/Checklist.qml")));
        state.attachRoute(route);
        stack.push(route);
        state.open();
        // The draft look-up is asynchronous. Without this wait draftScope() might still be empty,
        // and tests that read it straight after opening would fail by chance.
        finish(state.waitForDraftsLoaded());
        return route;
    }

    /// Opened, with its draft looked up.
    std::unique_ptr<PrestartScreenState> open(PrestartScreenInputs inputs, AppLifecycle* lifecycle = nullptr)
    {
        // No route is attached here, so a screen opened this way has nothing to pop. Tests see it
        // ask to leave through closeWasRequested() and requestedExit(), while tests with a stack
        // look at the route.
        std::unique_ptr<PrestartScreenState> state = make(std::move(inputs), lifecycle);
        state->open();
        finish(state->waitForDraftsLoaded());
        return state;
    }

    /// What a new store finds under `scope` now.
    std::optional<PrestartDraft> stored(const PrestartDraftScope& scope)
    {
        // A separate store reads what is really on disk, whatever the screen believes it has
        // saved. Its folder comes through the same provider, so a look-up it makes is counted and
        // waits on the gate as well. Tests take their counts and release the gate before calling
        // this.
        PrestartDraftStore store(services().supportDirectory);
        return finish(store.load(scope));
    }

    QString pickable(const QString& name, const QByteArray& bytes = QByteArrayLiteral("\xff\xd8 photo"))
    {
        // The file goes directly into the rig's folder and not under `documents`, so photoCopies()
        // does not count the picked original. Using one name twice overwrites the first file, so
        // files queued together need names of their own.
        const QString path = folder.filePath(name);
        QFile file(path);
        // A short write counts as a failure too, so a test never goes on with half a picture. The
        // file is closed when this function returns, before the caller can use the path.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            throw std::runtime_error("picked file not written");
        return path;
    }

    QStringList photoCopies() const
    {
        // A folder that does not exist yet gives an empty list, the same as one whose files have
        // gone. QDir sorts by name unless told otherwise, so two lists with the same files compare
        // equal.
        return QDir(QDir(documents).filePath(PrestartPhotos::folderName())).entryList(QDir::Files);
    }

    /// Lets the screen's work that waits on nothing but the event loop run.
    void settle(PrestartScreenState& state) { finish(state.waitForDraftWrite()); }
};

QStringList screenStateTitles(const PrestartScreenState& state)
{
    QStringList titles;
    for (const PrestartQuestion& question : state.questions()->questions())
        titles.append(question.title);
    return titles;
}

// A question without an id comes out as 0 and still takes its place, so the list has one entry per
// question in the order shown.
QList<qint64> screenStateIds(const PrestartScreenState& state)
{
    QList<qint64> ids;
    for (const PrestartQuestion& question : state.questions()->questions())
        ids.append(question.id.value_or(0));
    return ids;
}

/// Local time as this test's zone shows it: Brisbane, ten hours ahead of UTC all year.
class ScreenStateZone
{
public:
    // Whether TZ was set is remembered apart from its value, because qgetenv() returns an empty
    // array both for an unset variable and for an empty one. The C library takes up the new zone
    // when tzset() is called after the change.
    ScreenStateZone()
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_was(qgetenv("TZ"))
    {
        qputenv("TZ", "Australia/Brisbane");
        tzset();
    }
    ~ScreenStateZone()
    {
        // An unset variable is removed again and not put back as an empty string. An empty TZ
        // would mean UTC to the C library, where no TZ means the machine's own zone, and later
        // tests would inherit the difference.
        if (m_had)
            qputenv("TZ", m_was);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_was;
};

// ---- opening, the lock gate, leaving, lifecycle, updates ------------------------------------

class TestPrestartScreenStateFlow : public QObject
{
    Q_OBJECT

private slots:
    // A guide of 0 stands for no checklist. The first two rows ask the same questions and differ
    // only in the repeat-use flag, so a changed banner can come from nothing else. In the third
    // row the banner has to be empty.
    void questions_data()
    {
        QTest::addColumn<qint64>("guide");
        QTest::addColumn<bool>("repeatUse");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("banner");
        const QStringList standard{QStringLiteral("Is the asset safe to use?"),
                                   QStringLiteral("Is this asset free from damage?")};
        QTest::newRow("no checklist: the two standard questions")
            << qint64(0) << false << standard
            << QStringLiteral("Complete the two standard safety questions.");
        QTest::newRow("repeat use: the standard questions say why")
            << qint64(0) << true << standard
            << QStringLiteral("A recent full pre-start is still valid. Complete these standard checks for this use.");
        QTest::newRow("a checklist: its questions in its order")
            << qint64(10) << false
            << QStringList{QStringLiteral("Tyres sound?"), QStringLiteral("Lights work?"), QStringLiteral("Horn works?")}
            << QString();
    }

    void questions()
    {
        QFETCH(qint64, guide);
        QFETCH(bool, repeatUse);
        QFETCH(QStringList, titles);
        QFETCH(QString, banner);
        ScreenStateRig rig;
        // Asset 4 has no checklist, so it goes with the standard questions. Asset 1 is linked to
        // checklist 10 and goes with the row that shows it.
        PrestartScreenInputs inputs = rig.inputs(guide ? 1 : 4, guide);
        inputs.repeatUse = repeatUse;
        auto state = rig.open(std::move(inputs));
        QCOMPARE(screenStateTitles(*state), titles);
        QCOMPARE(state->standardBannerText(), banner);
        QCOMPARE(state->usesDefaultQuestions(), guide == 0);
    }

    void checklistWithoutQuestionsAsksTheStandardOnes()
    {
        ScreenStateRig rig;
        PrestartScreenInputs inputs = rig.inputs(4, 12);
        // The questions go from this test's copy of the checklist only. The screen still gets a
        // checklist, with its shuffle flag set, and has to fall back because the list is empty and
        // not because there is no checklist.
        inputs.guide->questions.clear();
        auto state = rig.open(std::move(inputs));
        // The checklist shuffles its questions, but the standard ones keep their order.
        QCOMPARE(screenStateTitles(*state), (QStringList{QStringLiteral("Is the asset safe to use?"),
                                                          QStringLiteral("Is this asset free from damage?")}));
        QVERIFY(state->usesDefaultQuestions());
    }

    void shuffledChecklistComesInANewOrderEachTime()
    {
        ScreenStateRig rig;
        // Holds the distinct orders seen. Six questions have 720 possible orders, so with an even
        // shuffle twelve openings would agree by chance about once in 720 to the power of 11.
        QSet<QList<qint64>> orders;
        for (int opening = 0; opening < 12; ++opening) {
            auto state = rig.open(rig.inputs(1, 12));
            QList<qint64> ids = screenStateIds(*state);
            // The order is recorded before the sort below, which then checks that a shuffle
            // neither loses nor repeats a question. Sorting first would make all twelve entries
            // equal.
            orders.insert(ids);
            std::sort(ids.begin(), ids.end());
            QCOMPARE(ids, (QList<qint64>{121, 122, 123, 124, 125, 126}));
        }
        QVERIFY2(orders.size() > 1, "twelve openings of a shuffled checklist all came in one order");
    }

    void observersComeFromTheCacheUnlessGiven_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<QVariantList>("choices");
        QTest::newRow("read from the cache")
            << false
            << QVariantList{QVariantMap{{QStringLiteral("id"), qint64(31)}, {QStringLiteral("label"), QStringLiteral("Olive Observer")}}};
        // A name of two spaces counts as blank, and the label is made from the id: 77 becomes
        // "Operator 77". The cache's own observer, 31, must not appear beside it.
        QTest::newRow("the preparation's, a blank name shown by id")
            << true
            << QVariantList{QVariantMap{{QStringLiteral("id"), qint64(77)}, {QStringLiteral("label"), QStringLiteral("Operator 77")}}};
    }

    void observersComeFromTheCacheUnlessGiven()
    {
        QFETCH(bool, given);
        QFETCH(QVariantList, choices);
        ScreenStateRig rig;
        PrestartScreenInputs inputs = rig.inputs(1, 10);
        if (given)
            inputs.observers = QList<CachedObserver>{CachedObserver{77, QStringLiteral("  ")}};
        auto state = rig.open(std::move(inputs));
        // The choices are not there at the moment the screen opens, as reading them from the cache
        // takes turns of the event loop. Comparing at once could find an empty list.
        QVERIFY(waitUntil([&] { return !state->observerChoices().isEmpty(); }, 5000));
        QCOMPARE(state->observerChoices(), choices);
    }

    void photoEdits()
    {
        ScreenStateRig rig;
        *rig.picks << rig.pickable(QStringLiteral("a.jpg")) << rig.pickable(QStringLiteral("b.png"))
                   << rig.pickable(QStringLiteral("c.jpg"));
        auto state = rig.open(rig.inputs(1, 10));
        // Returns a fresh copy of the list at each call. What is read through it is the state at
        // that moment, and `first`, `second` and `kept` below stay as they were taken.
        const auto photosOf = [&] { return state->questions()->at(0).photos; };
        state->chooseAnswer(0, false);
        // Saying that no photo can be taken is set first on purpose: the photo that follows has to
        // clear it, because the two statements contradict each other.
        state->setPhotoUnavailable(0, true);
        state->takePhoto(0);
        QVERIFY(waitUntil([&] { return photosOf().size() == 1; }, 5000));
        QVERIFY(!state->questions()->at(0).photoUnavailable);
        state->takePhoto(0);
        QVERIFY(waitUntil([&] { return photosOf().size() == 2; }, 5000));
        const CapturedPhoto first = photosOf().at(0);
        const CapturedPhoto second = photosOf().at(1);

        // A retake replaces in place. The third picked file becomes a photo with a new id at index
        // 0, the count stays at 2 and the other photo is untouched. The replaced copy leaves the
        // disk a little later, hence the second wait.
        state->retakePhoto(0, first.id);
        QVERIFY(waitUntil([&] { return photosOf().at(0).id != first.id; }, 5000));
        QCOMPARE(photosOf().size(), 2);
        QCOMPARE(photosOf().at(1), second);
        QVERIFY(waitUntil([&] { return !QFileInfo::exists(first.file); }, 5000));

        state->removePhoto(0, second.id);
        QVERIFY(waitUntil([&] { return photosOf().size() == 1; }, 5000));
        QVERIFY(waitUntil([&] { return !QFileInfo::exists(second.file); }, 5000));
        // The survivor of the removal is the retaken photo, and its file has to be there still.
        // This catches a clean-up that deletes more than the photo asked for.
        const CapturedPhoto kept = photosOf().at(0);
        QVERIFY(QFileInfo::exists(kept.file));

        // A Yes on a question that needs no photo for it drops the photos and their copies.
        state->chooseAnswer(0, true);
        // The list is empty as soon as the answer changes, with no wait. The files are deleted
        // afterwards, so only the disk check is allowed time.
        QVERIFY(photosOf().isEmpty());
        QVERIFY(waitUntil([&] { return rig.photoCopies().isEmpty(); }, 5000));
    }

    void photoArrivingWhenLockedIsDropped()
    {
        // The gate is armed while no file is queued, so the pick hangs and the screen can be
        // locked in the middle of it.
        ScreenStateRig rig;
        auto state = rig.open(rig.kioskInputs(1, 10));
        state->chooseAnswer(0, false);
        *rig.pickGate = OneShot<>();
        state->takePhoto(0);
        QVERIFY(state->capturingPhoto());
        rig.kiosk.lock();
        // The file is queued before the gate opens, because the pick looks at the queue again when
        // it resumes. Added later, the pick would end with nothing and the test would prove
        // nothing about a late photo.
        rig.picks->append(rig.pickable(QStringLiteral("late.jpg")));
        (*rig.pickGate)->set();
        QVERIFY(waitUntil([&] { return !state->capturingPhoto(); }, 5000));
        // An empty queue shows that the pick did hand the file over. The photo was therefore
        // dropped by the locked screen, and not absent because nothing was chosen.
        QVERIFY(rig.picks->isEmpty());
        QVERIFY(state->questions()->at(0).photos.isEmpty());
        QVERIFY(waitUntil([&] { return rig.photoCopies().isEmpty(); }, 5000));
    }

    void lockGate_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("unlocks");
        QTest::newRow("the same operator carries on") << QStringLiteral("1111") << true;
        QTest::newRow("someone else takes the screen over") << QStringLiteral("2222") << false;
    }

    void lockGate()
    {
        QFETCH(QString, pin);
        QFETCH(bool, unlocks);
        ScreenStateRig rig;
        PrestartScreenInputs inputs = rig.kioskInputs(1, 10);
        auto state = rig.open(std::move(inputs));
        QVERIFY(state->draftScope());
        QVERIFY(!state->locked());
        state->chooseAnswer(0, true);
        state->setDescription(1, QStringLiteral("kept"));
        // The draft has to be on disk before the lock, so that both rows below start from the same
        // point: a stored draft that is either kept or removed.
        rig.settle(*state);
        const PrestartDraftScope scope = *state->draftScope();
        QVERIFY(rig.stored(scope));

        // The clock has not moved since Anna signed in, so this measures the idle limit exactly:
        // 299 seconds leave the screen open, and one more, 300 in all, locks it.
        rig.clock.advance(299s);
        QVERIFY(!state->locked());
        rig.clock.advance(1s);
        QVERIFY(state->locked());
        QVERIFY(!state->backAllowed());
        QCOMPARE(state->lockMessage(),
                 QStringLiteral("Anna Lee's pre-start is kept for them. Anna Lee, sign in to carry on. Anyone else who "
                                "signs in starts a new one, and this one is discarded."));
        // Locked, the checklist takes nothing.
        state->chooseAnswer(2, false);
        // The third question was unanswered before the lock, so an empty answer shows that the
        // edit was ignored and not merely put back.
        QVERIFY(!state->questions()->at(2).answer);

        PinSignInPanel* panel = state->lockPanel();
        QVERIFY(panel);
        panel->show();
        // The keypad is not ready at once: the panel gets its operators and lockout through
        // coroutines. Digits pressed before it opens could be lost.
        QVERIFY(waitUntil([&] { return panel->stage() == PinSignInPanel::Stage::pin && panel->keypadOpen(); }, 5000));
        // No confirming key follows. The check starts by itself once the four digits are in, four
        // being the PIN length the operators are listed with.
        for (const QChar digit : pin)
            panel->press(digit.digitValue());
        if (unlocks) {
            // The same operator finds the answers on screen as they were and the draft still on
            // disk. The screen does not ask to close, so nothing is reloaded or started again.
            QVERIFY(waitUntil([&] { return !state->locked(); }, 5000));
            QCOMPARE(state->questions()->at(0).answer, std::optional<bool>(true));
            QCOMPARE(state->questions()->at(1).description, QStringLiteral("kept"));
            QVERIFY(!state->closeWasRequested());
            QVERIFY(rig.stored(scope));
        } else {
            // Ben signing in closes Anna's screen with its own exit value and leaves Ben signed in
            // on the session. The draft is deleted after the close request, so it gets a wait of
            // its own.
            QVERIFY(waitUntil([&] { return state->closeWasRequested(); }, 5000));
            QCOMPARE(state->requestedExit(), std::optional<PrestartExit>(PrestartExit::handedOver));
            QCOMPARE(rig.kiosk.signedInOperator(), std::optional<KioskOperator>(screenStateBen));
            QVERIFY(waitUntil([&] { return !rig.stored(scope); }, 5000));
        }
    }

    void lockDuringAWriteKeepsTheDraftGoing()
    {
        ScreenStateRig rig;
        auto state = rig.open(rig.kioskInputs(1, 10));
        const PrestartDraftScope scope = *state->draftScope();
        // This starts a write, and the lock below follows without a turn of the event loop between
        // them. The write then meets a session that changed under it.
        state->chooseAnswer(0, true);
        // The screen locks while that write still checks its scope.
        rig.kiosk.lock();
        rig.settle(*state);
        // Being locked must not be taken for the end of the draft: drafting stays open and no
        // failure is shown to the operator.
        QVERIFY(!state->draftClosed());
        QCOMPARE(state->draftMessage(), QString());
        // Anna signs in on the session itself, without the keypad. By the next settle the answer
        // given before the lock has to be on disk.
        rig.kiosk.signIn(screenStateAnna);
        rig.settle(*state);
        std::optional<PrestartDraft> saved = rig.stored(scope);
        QVERIFY(saved);
        QCOMPARE(saved->answers.at(0).answer, std::optional<bool>(true));
        // A second change shows that writing goes on after the unlock. One surviving write alone
        // would not tell a live draft from one that had stopped.
        state->chooseAnswer(1, false);
        rig.settle(*state);
        saved = rig.stored(scope);
        QVERIFY(saved);
        QCOMPARE(saved->answers.at(1).answer, std::optional<bool>(false));
    }

    void backWhileLockedAsksFirst_data()
    {
        QTest::addColumn<bool>("discard");
        QTest::newRow("Keep it leaves the gate") << false;
        QTest::newRow("Discard closes without a value") << true;
    }

    void backWhileLockedAsksFirst()
    {
        QFETCH(bool, discard);
        ScreenStateRig rig;
        RouteStack stack;
        // A home page below gives the checklist something to return to, and lets the test tell
        // which route is on top after the discard.
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/screen-state-test/Home.qml"))));
        PrestartScreenInputs inputs = rig.kioskInputs(1, 10);
        auto state = rig.make(std::move(inputs));
        Route* route = ScreenStateRig::openOn(stack, *state);
        state->chooseAnswer(0, true);
        rig.settle(*state);
        // Copied now, because after a discard the test still needs the scope to look on disk, when
        // the screen may have let its own go.
        const PrestartDraftScope scope = *state->draftScope();

        // Unlocked, back is plain.
        QVERIFY(route->popAllowed());
        rig.kiosk.lock();
        QVERIFY(state->locked());
        // Back is refused, and the refusal puts a question on the stack in place of leaving. The
        // checklist stays underneath until that question is answered.
        QVERIFY(!finish(stack.maybePop()));
        QCOMPARE(stack.top()->name(), QStringLiteral("prestart-discard"));
        QCOMPARE(stack.top()->properties().value(QStringLiteral("title")).toString(),
                 QStringLiteral("Discard Anna Lee's pre-start?"));
        QVERIFY(state->discardConfirmationOpen());

        // The value popped is the answer: true discards and false keeps. Both close the question,
        // so the wait works for either row.
        stack.top()->pop(discard);
        QVERIFY(waitUntil([&] { return !state->discardConfirmationOpen(); }, 5000));
        if (discard) {
            // A discard finishes the route but carries no exit value, unlike a hand-over or a
            // moved kiosk. The caller can tell the three apart by that. The draft goes from disk
            // afterwards.
            QVERIFY(route->isFinished());
            QCOMPARE(stack.top()->name(), QStringLiteral("home"));
            QCOMPARE(state->requestedExit(), std::optional<PrestartExit>());
            QVERIFY(waitUntil([&] { return !rig.stored(scope); }, 5000));
        } else {
            // Keeping it changes nothing: the checklist is on top again, still locked, and its
            // draft is still stored.
            QCOMPARE(stack.top(), route);
            QVERIFY(state->locked());
            QVERIFY(!state->closeWasRequested());
            QVERIFY(rig.stored(scope));
        }
    }

    void movedKioskLeaves_data()
    {
        QTest::addColumn<bool>("alreadyMoved");
        QTest::newRow("moved before the screen opened: after the first frame") << true;
        QTest::newRow("moved while the screen is open") << false;
    }

    void movedKioskLeaves()
    {
        QFETCH(bool, alreadyMoved);
        ScreenStateRig rig;
        RouteStack stack;
        // Frames arrive when the test delivers one and not from a display, so the test decides
        // when the first frame is on screen.
        ManualFrameSource frames;
        stack.setFrameSource(&frames);
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"), QUrl(QStringLiteral("qrc:/screen-state-test/Home.qml"))));
        // The kiosk starts on the asset this pre-start is for. The later move to asset 6 is then a
        // real change and the one reason for leaving.
        rig.kiosk.moveTo(1);
        PrestartScreenInputs inputs = rig.kioskInputs(1, 10);
        auto state = rig.make(std::move(inputs));
        auto* route = new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"),
                                QUrl(QStringLiteral("qrc:/screen-state-test/Checklist.qml")));
        state->attachRoute(route);
        stack.push(route);
        std::optional<PrestartDraftScope> scope;
        if (alreadyMoved) {
            // The kiosk has moved before the screen opens, so the mismatch is there from the
            // start. The 50 ms wait below has to pass without the route finishing, and a single
            // delivered frame then releases it.
            rig.kiosk.moveTo(6);
            state->open();
            // Not in the middle of opening: once the first frame is on screen.
            QVERIFY(!waitUntil([&] { return route->isFinished(); }, 50));
            frames.deliverFrame();
        } else {
            state->open();
            finish(state->waitForDraftsLoaded());
            state->chooseAnswer(0, true);
            rig.settle(*state);
            scope = state->draftScope();
            QVERIFY(scope && rig.stored(*scope));
            // Another page covers the checklist when the kiosk moves. The checklist has to leave
            // all the same, and take this page with it, which the check for home on top confirms.
            stack.push(new Route(Route::Kind::Page, QStringLiteral("viewer"), QUrl(QStringLiteral("qrc:/screen-state-test/Viewer.qml"))));
            rig.kiosk.moveTo(6);
        }
        QVERIFY(waitUntil([&] { return route->isFinished(); }, 5000));
        // Both rows end with the same result value, read back from the route. Only the second row
        // has written a draft, so `scope` stays empty in the first and the disk check is skipped.
        QCOMPARE(prestartExitFrom(route->resultValue()), std::optional<PrestartExit>(PrestartExit::machineMoved));
        QCOMPARE(stack.top()->name(), QStringLiteral("home"));
        if (scope)
            QVERIFY(waitUntil([&] { return !rig.stored(*scope); }, 5000));
    }

    // The app bar's history opens this asset's history over the checklist: the device's rows
    // and the platform's latest through the handset client, titled with the asset's name, with
    // no start-new; one at a time, and none while a kiosk checklist is locked.
    void theHistoryButtonOpensTheAssetsHistory_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("the checklist on screen") << false;
        QTest::newRow("a locked kiosk checklist") << true;
    }

    void theHistoryButtonOpensTheAssetsHistory()
    {
        QFETCH(bool, locked);
        ScreenStateRig rig;
        RouteStack stack;
        stack.push(new Route(Route::Kind::Page, QStringLiteral("home"),
                             QUrl(QStringLiteral("qrc:/screen-state-test/Home.qml"))));
        // Starts from the rig's services and replaces one of them. The list of ids asked for is
        // shared with the coroutine, so the test can count the requests and see which asset they
        // were for.
        PrestartScreenServices services = rig.services();
        auto asked = std::make_shared<QList<qint64>>();
        services.loadAssetHistory = [asked](qint64 assetId) -> QCoro::Task<ApiResult> {
            asked->append(assetId);
            ApiResult result;
            result.statusCode = 200;
            result.outcome = UploadOutcome::accepted;
            result.body = Json{{"results",
                                {{{"id", 901},
                                  {"client_uuid", "5f0c6a3e-8d2b-4c1a-9e7f-3b6d2a1c0e94"},
                                  {"asset_id", 1},
                                  {"operator_name", "Pat Day"},
                                  {"outcome", "success"},
                                  {"start_datetime", "2024-03-04T20:00:00Z"}}}}};
            co_return result;
        };
        // In the locked row the same services are used, so an empty `asked` list there means that
        // no request was made, and not that it went elsewhere.
        auto state = rig.make(locked ? rig.kioskInputs(1, 10) : rig.inputs(1, 10), nullptr, services);
        Route* route = ScreenStateRig::openOn(stack, *state);
        if (locked) {
            rig.kiosk.lock();
            QVERIFY(state->locked());
        }

        state->openHistory();
        testing::settle();
        // Locked, the button has no effect at all: no page is pushed, none is reported open and
        // the platform is not asked.
        if (locked) {
            QCOMPARE(stack.top(), route);
            QVERIFY(!state->historyOpen());
            QVERIFY(asked->isEmpty());
            return;
        }
        QCOMPARE(stack.top()->name(), QStringLiteral("prestart-history"));
        QVERIFY(state->historyOpen());
        // The route carries its screen object as a property. The cast fails if the page on top is
        // of another kind, which the name check alone would not show.
        auto* history = qobject_cast<PrestartHistoryScreen*>(
            stack.top()->properties().value(QStringLiteral("screen")).value<QObject*>());
        QVERIFY(history);
        QCOMPARE(history->mode(), PrestartHistoryScreen::Mode::asset);
        QCOMPARE(history->title(), QStringLiteral("Loader"));
        // The history loads after it is pushed. Waiting for both the end of loading and the one
        // row avoids reading the list before the answer is in it.
        QVERIFY(waitUntil([&] { return !history->loading() && history->serverEntries().size() == 1; }, 5000));
        // One entry means one request, for asset 1, the asset of the checklist below.
        QCOMPARE(*asked, QList<qint64>{1});
        QCOMPARE(history->serverEntries().front().at("id").get<int>(), 901);
        // A second press while it is open pushes no second history.
        const int depth = stack.depth();
        state->openHistory();
        testing::settle();
        QCOMPARE(stack.depth(), depth);

        // Back from the history leaves the checklist as it was, and the button opens it again.
        QVERIFY(stack.top()->pop());
        QVERIFY(waitUntil([&] { return !state->historyOpen(); }, 5000));
        QCOMPARE(stack.top(), route);
        QVERIFY(state->isMounted());
        // Opening again shows that the guard against a second history is lifted when the first
        // closes. This history is popped as well, so none is left over the checklist when the test
        // ends.
        state->openHistory();
        testing::settle();
        QCOMPARE(stack.top()->name(), QStringLiteral("prestart-history"));
        QVERIFY(stack.top()->pop());
        QVERIFY(waitUntil([&] { return !state->historyOpen(); }, 5000));
    }

    void lifecycleSuspendsAndResumesTheLiveSession_data()
    {
        QTest::addColumn<bool>("lockedOnReturn");
        QTest::newRow("unlocked: back resumes") << false;
        QTest::newRow("locked: back stays suspended") << true;
    }

    void lifecycleSuspendsAndResumesTheLiveSession()
    {
        QFETCH(bool, lockedOnReturn);
        ScreenStateRig rig;
        // A resumed session's request fails at once.
        testing::UnreachableOnlineApi online(rig.clock);
        OnlinePrestartController controller(online.api, 1, prestartIdentity(screenStateAnna), rig.clock);
        // The source, the lifecycle and the controller are declared before the screen that uses
        // them, so the screen is destroyed first and never points at something already gone.
        ScreenStateLifecycleSource source;
        AppLifecycle lifecycle(&source);
        PrestartScreenInputs inputs = rig.kioskInputs(1, 10);
        inputs.onlineController = &controller;
        auto state = rig.open(std::move(inputs), &lifecycle);
        QVERIFY(!controller.isSuspended());

        // Hidden has to suspend the session before set() returns: the next line checks without
        // running the event loop.
        source.set(Qt::ApplicationHidden, false);
        QVERIFY(controller.isSuspended());
        if (lockedOnReturn)
            rig.kiosk.lock();
        // The kiosk may have locked while the app was away. Coming back then leaves the session
        // suspended, so the expected value is simply whether it locked: false resumes and true
        // stays suspended.
        source.set(Qt::ApplicationActive, true);
        QCOMPARE(controller.isSuspended(), lockedOnReturn);
        controller.dispose();
    }

    void backgroundAsksForADraftSave()
    {
        ScreenStateRig rig;
        ScreenStateLifecycleSource source;
        AppLifecycle lifecycle(&source);
        auto state = rig.open(rig.inputs(1, 10), &lifecycle);
        // This first save succeeds and gives the draft a scope and a file. The failure that
        // follows is then a later write going wrong and not a draft that never began.
        state->chooseAnswer(0, false);
        rig.settle(*state);
        const PrestartDraftScope scope = *state->draftScope();
        // The last save failed (the folder went); going to the background tries again.
        QDir(rig.support).removeRecursively();
        // A plain file now stands where the folder was. A store that creates folders as needed
        // still cannot make one below a file, so the next save is certain to fail.
        QFile blocker(rig.support);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        state->setDescription(0, QStringLiteral("flat"));
        rig.settle(*state);
        QCOMPARE(state->draftMessage(), PrestartScreenState::writeFailedMessage);
        // The disk is usable again, but nothing is edited from here on. The save that follows can
        // therefore only come from the app going to the background.
        QVERIFY(QFile::remove(rig.support));
        QVERIFY(QDir().mkpath(rig.support));
        source.set(Qt::ApplicationHidden, false);
        rig.settle(*state);
        QCOMPARE(state->draftMessage(), QString());
        const std::optional<PrestartDraft> saved = rig.stored(scope);
        QVERIFY(saved);
        // The text typed while the disk was failing is in the stored draft, so the failed change
        // was kept and not dropped with the error.
        QCOMPARE(saved->answers.first().description, QStringLiteral("flat"));
    }

    // An update may go ahead when a restart would lose nothing: there is no entry, or the entries
    // are in a saved draft. The refused rows each hold something a draft does not cover, or have
    // no usable draft.
    void updateInstall_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nothing entered") << QStringLiteral("empty") << true;
        QTest::newRow("answers entered and saved") << QStringLiteral("answered") << true;
        QTest::newRow("a signature is drawn") << QStringLiteral("signature") << false;
        QTest::newRow("a photo is being chosen") << QStringLiteral("capturing") << false;
        QTest::newRow("answers that cannot be drafted") << QStringLiteral("no scope") << false;
        QTest::newRow("the draft is open in another checklist") << QStringLiteral("held") << false;
        QTest::newRow("the drafts could not be read") << QStringLiteral("unreadable") << false;
    }

    void updateInstall()
    {
        QFETCH(QString, situation);
        QFETCH(bool, allowed);
        ScreenStateRig rig;
        // Declared out here so that in the "held" row the first screen lives to the end of the
        // test. If it were destroyed at the end of the block, its claim would go and the second
        // screen would get the draft.
        std::unique_ptr<PrestartScreenState> other;
        if (situation == QLatin1String("held"))
            other = rig.open(rig.inputs(1, 10));
        if (situation == QLatin1String("unreadable")) {
            // This screen is opened just to learn the scope. It is closed and destroyed before the
            // file is planted, so that its claim is released and the screen under test meets a bad
            // file and not a held draft.
            other = rig.open(rig.inputs(1, 10));
            const PrestartDraftScope scope = *other->draftScope();
            other->dispose();
            other.reset();
            // The path follows the store's layout: prestart_drafts, then the asset key, then the
            // checklist version, with draft.json inside. If that layout changes, the planted file
            // is no longer found and the check on draftReadFailed() fails.
            const QString draftFolder = QDir(rig.support).filePath(QStringLiteral("prestart_drafts/") + scope.assetKey() + QLatin1Char('/') + scope.guideVersion());
            QVERIFY(QDir().mkpath(draftFolder));
            QFile broken(QDir(draftFolder).filePath(QStringLiteral("draft.json")));
            QVERIFY(broken.open(QIODevice::WriteOnly));
            broken.write("{not json");
        }
        // Asset 2 is not offline-eligible, so its answers have no scope to be drafted under. The
        // other rows use asset 1, which has one.
        auto state = rig.open(rig.inputs(situation == QLatin1String("no scope") ? 2 : 1, 10));
        QCOMPARE(state->draftHeldElsewhere(), situation == QLatin1String("held"));
        QCOMPARE(state->draftReadFailed(), situation == QLatin1String("unreadable"));
        if (situation == QLatin1String("answered") || situation == QLatin1String("no scope"))
            state->chooseAnswer(0, true);
        if (situation == QLatin1String("signature")) {
            // A stroke is the one thing entered in this row. A draft does not keep a signature, so
            // an update would lose it.
            state->signature()->startStroke(QPointF(1, 1));
            state->signature()->extendStroke(QPointF(9, 9));
        }
        if (situation == QLatin1String("capturing")) {
            *rig.pickGate = OneShot<>();
            state->takePhoto(0);
            QVERIFY(state->capturingPhoto());
        }
        // No settle comes first, so in the "answered" row the write may still be going on. A true
        // result has to mean the answers are on disk, and they are read back below without a wait.
        const bool prepared = finish(rig.updates.prepare());
        QCOMPARE(prepared, allowed);
        if (!allowed)
            QCOMPARE(rig.updates.message(), std::optional<QString>(PrestartScreenState::updateCheckpointMessage));
        if (situation == QLatin1String("answered")) {
            const std::optional<PrestartDraft> saved = rig.stored(*state->draftScope());
            QVERIFY(saved);
            QCOMPARE(saved->answers.first().answer, std::optional<bool>(true));
        }
        rig.updates.cancel();
        // The waiting pick is released before the screen is destroyed, so the capture can end
        // while the screen is still there.
        if (*rig.pickGate)
            (*rig.pickGate)->set();
        rig.settle(*state);
    }
};

// ---- drafts ----------------------------------------------------------------------------------

class TestPrestartScreenStateDrafts : public QObject
{
    Q_OBJECT

private slots:
    void scope_data()
    {
        QTest::addColumn<qint64>("asset");
        QTest::addColumn<qint64>("guide");
        QTest::addColumn<bool>("takingOver");
        QTest::addColumn<bool>("drafts");
        QTest::addColumn<QStringList>("keys");
        // A key is made from the question's own id, so it does not depend on the position. The
        // standard questions use their place in place of an id, as in "default:0" and "default:1".
        const QStringList checklistKeys{QStringLiteral("question:101"), QStringLiteral("question:102"),
                                        QStringLiteral("question:103")};
        QTest::newRow("offline, eligible, not started") << qint64(1) << qint64(10) << false << true << checklistKeys;
        QTest::newRow("taking the asset over") << qint64(1) << qint64(10) << true << false << QStringList();
        QTest::newRow("not offline-eligible") << qint64(2) << qint64(10) << false << false << QStringList();
        QTest::newRow("a pre-start under way") << qint64(3) << qint64(10) << false << false << QStringList();
        QTest::newRow("standard questions on an asset without checklists")
            << qint64(4) << qint64(0) << false << true
            << QStringList{QStringLiteral("default:0"), QStringLiteral("default:1")};
        // Assets 4 and 5 are opened on the same standard questions, and only the one without a
        // checklist gets a draft. The deciding point is what the cache links to the asset, not
        // what the screen shows.
        QTest::newRow("standard questions on an asset with checklists")
            << qint64(5) << qint64(0) << false << false << QStringList();
        QTest::newRow("a checklist the asset is not linked to")
            << qint64(6) << qint64(10) << false << false << QStringList();
    }

    void scope()
    {
        QFETCH(qint64, asset);
        QFETCH(qint64, guide);
        QFETCH(bool, takingOver);
        QFETCH(bool, drafts);
        QFETCH(QStringList, keys);
        ScreenStateRig rig;
        PrestartScreenInputs inputs = rig.inputs(asset, guide);
        inputs.takingOver = takingOver;
        auto state = rig.open(std::move(inputs));
        QCOMPARE(state->draftScope().has_value(), drafts);
        QVERIFY(!state->draftsLoading());
        // The same two answers are given in every row, drafted or not. For a row without a scope
        // this shows that entries do not start a draft later on.
        state->chooseAnswer(0, false);
        state->chooseAnswer(1, true);
        rig.settle(*state);
        if (!drafts) {
            QVERIFY(!state->draftSavedAt());
            // Either the drafts folder was never made or it is empty. Both count as nothing
            // written.
            QVERIFY(!QDir(QDir(rig.support).filePath(QStringLiteral("prestart_drafts"))).exists()
                    || QDir(QDir(rig.support).filePath(QStringLiteral("prestart_drafts")))
                           .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                           .isEmpty());
            return;
        }
        const std::optional<PrestartDraft> saved = rig.stored(*state->draftScope());
        QVERIFY(saved);
        QStringList savedKeys;
        // The draft has an entry for each question, answered or not. For checklist 10 that gives
        // three keys although only two answers were given.
        for (const PrestartDraftAnswer& answer : saved->answers)
            savedKeys.append(answer.key);
        QCOMPARE(savedKeys, keys);
        QCOMPARE(saved->answers.at(0).answer, std::optional<bool>(false));
        QCOMPARE(saved->answers.at(1).answer, std::optional<bool>(true));
        // The draft carries the identifier the submission will be sent under.
        // draftAlreadyQueuedIsDeletedQuietly depends on it to recognise a draft whose submission
        // is already queued.
        QCOMPARE(saved->submissionUuid, state->clientUuid());
        // The account is the user of the imported snapshot, website_user_id 7, and not anyone
        // signed in at a kiosk.
        QCOMPARE(state->draftScope()->accountId(), qint64(7));
        QCOMPARE(state->draftScope()->origin(), QStringLiteral("https://fleet.example"));
        // The history owner is the synced account on the configured platform.
        QCOMPARE(state->ownerId(), std::optional<qint64>(7));
    }

    void nothingEnteredWritesNothing()
    {
        ScreenStateRig rig;
        auto state = rig.open(rig.inputs(1, 10));
        // A value is typed and then cleared. The first of the two edits is enough to start a
        // draft, which is why a saved time exists below although the field ends up empty.
        state->setHoursText(QStringLiteral("12"));
        state->setHoursText(QString());
        rig.settle(*state);
        QVERIFY(state->draftSavedAt());
        // Back to nothing: the draft of "12" stays, but asking again writes nothing new.
        const int before = *rig.supportLookups;
        state->retryDraft();
        rig.settle(*state);
        // The number of folder look-ups is the measure: a retry that wrote again would have to ask
        // for the folder and raise the count.
        QCOMPARE(*rig.supportLookups, before);
    }

    void fiveQuickChangesDuringASlowWriteGiveOneMoreWrite()
    {
        ScreenStateRig rig;
        auto state = rig.open(rig.inputs(1, 10));
        *rig.gate = OneShot<>();
        // Read after the gate is armed and before the first change, so the counts below belong to
        // the writes of this test and not to the look-up made on opening.
        const int before = *rig.supportLookups;
        state->chooseAnswer(0, true);
        // The first write has asked for its folder and now hangs on the gate. The changes that
        // follow are certain to fall inside it.
        QVERIFY(waitUntil([&] { return *rig.supportLookups == before + 1; }, 5000));
        QVERIFY(state->draftWriting());
        QCOMPARE(state->draftSavedLine(), QStringLiteral("Saving draft on this device…"));
        state->chooseAnswer(1, false);
        state->setDescription(1, QStringLiteral("cracked lens"));
        state->chooseAnswer(2, true);
        state->setHoursText(QStringLiteral("130"));
        state->setKilometresText(QStringLiteral("88.5"));
        // The gate is copied out and the optional emptied before the copy is set. The held write
        // goes on, and the next one finds no gate and runs straight through.
        const OneShot<> slow = **rig.gate;
        rig.gate->reset();
        slow.set();
        rig.settle(*state);
        // Six edits give two writes: the held one with the first answer, and one more for the five
        // changes made meanwhile. One write per change would give before + 6.
        QCOMPARE(*rig.supportLookups, before + 2);
        QVERIFY(!state->draftWriting());
        QVERIFY(!state->draftDirty());
        const std::optional<PrestartDraft> saved = rig.stored(*state->draftScope());
        QVERIFY(saved);
        // The second write has to carry the latest value of each field. Checking all five later
        // changes, along with the first answer, shows that none was lost when they were joined.
        QCOMPARE(saved->answers.at(0).answer, std::optional<bool>(true));
        QCOMPARE(saved->answers.at(1).answer, std::optional<bool>(false));
        QCOMPARE(saved->answers.at(1).description, QStringLiteral("cracked lens"));
        QCOMPARE(saved->answers.at(2).answer, std::optional<bool>(true));
        QCOMPARE(saved->hours, QStringLiteral("130"));
        QCOMPARE(saved->kilometres, QStringLiteral("88.5"));
    }

    void closingSavesTheLastChangesAndLetsTheDraftGo()
    {
        ScreenStateRig rig;
        auto first = rig.open(rig.inputs(1, 10));
        const PrestartDraftScope scope = *first->draftScope();
        *rig.gate = OneShot<>();
        // The first answer starts the write that hangs on the gate. The second is then known to
        // the screen alone, and is what the save on closing has to bring to disk.
        first->chooseAnswer(0, true);
        first->chooseAnswer(1, false);
        // Closed while the first write is still on the disk, with the second change not written.
        first->dispose();
        // The screen object is gone while its write still waits. The rest of the save has to run
        // without it, so it cannot depend on the screen's own members.
        first.reset();
        const OneShot<> slow = **rig.gate;
        rig.gate->reset();
        slow.set();
        QVERIFY(waitUntil(
            [&] {
                // Looks for the second answer, as finding any draft would be too weak: the held
                // write alone could already have produced a file with the first.
                const std::optional<PrestartDraft> saved = rig.stored(scope);
                return saved && saved->answers.at(1).answer == std::optional<bool>(false);
            },
            5000));
        // The claim went with the screen: the next one drafts again.
        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(!second->draftHeldElsewhere());
        QVERIFY(second->draftPending());
        QCOMPARE(second->pendingDraft()->answers.at(0).answer, std::optional<bool>(true));
    }

    void noticeTexts()
    {
        // Declared before the rig, so the zone is in force for as long as the rig and the screens
        // exist and is put back last.
        ScreenStateZone brisbane;
        ScreenStateRig rig;
        // 23:05 on 4 March in UTC is 09:05 on 5 March in Brisbane.
        rig.clock.setNowMs(QDateTime(QDate(2024, 3, 4), QTime(23, 5), Qt::UTC).toMSecsSinceEpoch());
        std::optional<PrestartDraftScope> scope;
        {
            auto first = rig.open(rig.inputs(1, 10));
            QVERIFY(!first->draftNoticeShown());
            first->chooseAnswer(0, true);
            rig.settle(*first);
            QCOMPARE(first->draftSavedLine(), QStringLiteral("Draft saved on this device · 09:05"));
            QVERIFY(first->draftNoticeShown());
            scope = first->draftScope();
            first->dispose();
        }
        // Two hours later it is 11:05 in Brisbane. The waiting draft still shows 09:05, the time
        // it was saved, while the next save below shows 11:05.
        rig.clock.advance(2h);
        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(second->draftPending());
        QCOMPARE(second->draftPendingLine(), QStringLiteral("Saved draft · 5/3/2024 09:05"));
        // Nothing has been saved by this screen yet, so it has no saved line of its own. The old
        // draft's time belongs to the notice alone.
        QCOMPARE(second->draftSavedLine(), QString());
        // Until Resume or Discard, the checklist takes nothing and cannot be sent.
        QVERIFY(second->inputBlocked());
        second->chooseAnswer(1, true);
        QVERIFY(!second->questions()->at(1).answer);
        QVERIFY(!second->canSubmit());
        // Resume is what lifts the block: the same edit that was ignored above is accepted after
        // it and leads to a save.
        second->resumeDraft();
        finish(second->waitForResume());
        QVERIFY(!second->draftPending());
        second->chooseAnswer(1, true);
        rig.settle(*second);
        // The checklist needs a signature, and a draft never keeps one.
        QCOMPARE(second->draftSavedLine(),
                 QStringLiteral("Draft saved on this device · 11:05 · Sign again before completing"));
    }

    void resumeAfterARestart()
    {
        ScreenStateRig rig;
        const QString picked = rig.pickable(QStringLiteral("tyre.png"));
        rig.picks->append(picked);
        QString firstUuid;
        QString firstPhotoId;
        {
            auto first = rig.open(rig.inputs(1, 10));
            first->chooseAnswer(0, false);
            first->setDescription(0, QStringLiteral("flat tyre"));
            first->takePhoto(0);
            QVERIFY(waitUntil([&] { return first->questions()->at(0).photos.size() == 1; }, 5000));
            // The third argument says that the asset still operates in spite of the No. It comes
            // back as stillOperational on the resumed question below.
            first->chooseAnswer(1, false, true);
            first->setHoursText(QStringLiteral("121"));
            rig.settle(*first);
            firstUuid = first->clientUuid();
            firstPhotoId = first->questions()->at(0).photos.first().id;
            first->dispose();
        }
        // Taken after the first screen has closed and before the resume. Opening and resuming add
        // one copy for the one drafted photo, hence the size + 1 below.
        const QStringList copiesBefore = rig.photoCopies();
        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(second->draftPending());
        // The new screen starts with an identifier of its own and swaps it for the drafted one on
        // resuming. Sent after that, it is the same submission as before the restart and not a
        // second one.
        QVERIFY(second->clientUuid() != firstUuid);
        second->resumeDraft();
        finish(second->waitForResume());
        QCOMPARE(second->draftMessage(), QString());
        QVERIFY(second->resumed());
        QCOMPARE(second->clientUuid(), firstUuid);
        const PrestartQuestion& tyres = second->questions()->at(0);
        QCOMPARE(tyres.answer, std::optional<bool>(false));
        QCOMPARE(tyres.description, QStringLiteral("flat tyre"));
        QCOMPARE(tyres.photos.size(), 1);
        // A copy of its own, with an id of its own, that the checklist now holds.
        QVERIFY(tyres.photos.first().id != firstPhotoId);
        QVERIFY(QFileInfo::exists(tyres.photos.first().file));
        QCOMPARE(rig.photoCopies().size(), copiesBefore.size() + 1);
        QCOMPARE(second->questions()->at(1).stillOperational, true);
        // A question left open stays open. Resuming must not turn a missing answer into a No.
        QVERIFY(!second->questions()->at(2).answer);
        QCOMPARE(second->hoursText(), QStringLiteral("121"));
    }

    void resumeRestoresOnlyWhatStillFits()
    {
        ScreenStateRig rig;
        std::optional<PrestartDraftScope> scope;
        {
            // Opened and closed without an entry, just to get the scope. Closing it also gives up
            // the claim, so the next screen can take the draft written by hand below.
            auto first = rig.open(rig.inputs(1, 10));
            scope = first->draftScope();
            first->dispose();
        }
        QVERIFY(scope);
        PrestartDraft draft;
        draft.savedAt = rig.clock.now().toUTC();
        draft.submissionUuid = uuidV4();
        // One answer fits checklist 10 and the other names a question it does not have. The resume
        // has to take the first and pass over the second without failing.
        draft.answers = {PrestartDraftAnswer{QStringLiteral("question:102"), QString(), false, true, false, {}},
                         PrestartDraftAnswer{QStringLiteral("question:999"), QStringLiteral("gone"), true, false, false, {}}};
        // The cache lists observer 31 only, so 99 stands for someone removed since the draft was
        // saved.
        draft.observerId = 99;
        // Checklist 10 has documents 201 and 202. Of the opened ones, 777 is unknown, which leaves
        // 201. Of the signed ones, 202 is known but was not opened, which leaves 201 again.
        draft.openedDocuments = {201, 777};
        draft.signedDocuments = {201, 202};
        PrestartDraftStore store(rig.services().supportDirectory);
        finish(store.save(*scope, draft));

        auto second = rig.open(rig.inputs(1, 10));
        // The observers have to be loaded before the resume. Otherwise 99 might be dropped because
        // the list was still empty, and the check would pass for the wrong reason.
        QVERIFY(waitUntil([&] { return !second->observerChoices().isEmpty(); }, 5000));
        second->resumeDraft();
        finish(second->waitForResume());
        QVERIFY(second->resumed());
        QCOMPARE(second->questions()->at(1).answer, std::optional<bool>(false));
        QVERIFY(second->questions()->at(1).stillOperational);
        // An observer no longer listed, a document not of this checklist and a signed document
        // that was never opened do not come back.
        QVERIFY(!second->observerId());
        QCOMPARE(second->openedDocuments(), (QSet<qint64>{201}));
        QCOMPARE(second->signedDocuments(), (QSet<qint64>{201}));
    }

    void draftAlreadyQueuedIsDeletedQuietly()
    {
        ScreenStateRig rig;
        std::optional<PrestartDraftScope> scope;
        QString uuid;
        {
            auto first = rig.open(rig.inputs(1, 10));
            first->chooseAnswer(0, true);
            rig.settle(*first);
            scope = first->draftScope();
            uuid = first->clientUuid();
            first->dispose();
        }
        QVERIFY(rig.stored(*scope));
        // This plays a submission that reached the queue while its draft stayed on disk. The
        // identifier links the two, so it is set on the entry and in its payload.
        SubmissionToStore submission;
        submission.assetId = 1;
        submission.clientUuid = uuid;
        submission.completedAt = rig.clock.now();
        submission.payload["client_uuid"] = uuid.toStdString();
        rig.queue.enqueueSubmission(submission);

        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(!second->draftPending());
        QCOMPARE(second->draftMessage(), QString());
        // There is no wait here: by the time the draft look-up has finished, the leftover draft is
        // gone from disk. The operator sees no notice and no message, and can start at once.
        QVERIFY(!rig.stored(*scope));
        QVERIFY(!second->inputBlocked());
    }

    void changedChecklistFindsNoDraft()
    {
        ScreenStateRig rig;
        {
            auto first = rig.open(rig.inputs(1, 10));
            first->chooseAnswer(0, true);
            rig.settle(*first);
            first->dispose();
        }
        // The platform reworded a question since: the cache and the screen have the new checklist.
        constexpr const char* reworded = R"({"id": 1, "asset_reference": "R-100", "asset_name": "Loader",
            "guide_ids": [10], "pre_start_status": "0"})";
        SnapshotGuide guide = SnapshotGuide::fromJson(decodeJson(QByteArrayView(R"({"id": 10, "title": "Daily check",
            "nominate_observer": true, "signature_required": true,
            "questions": [{"id": 101, "question_title": "Tyres sound and inflated?", "order": 1},
                          {"id": 102, "question_title": "Lights work?", "order": 2, "no_still_operates": true},
                          {"id": 103, "question_title": "Horn works?", "order": 3}],
            "documents": [{"id": 201, "document_title": "Manual", "document_url": "/docs/201.pdf"},
                          {"id": 202, "document_title": "Permit", "document_url": "/docs/202.pdf"}]})")));
        // The cache now holds the new wording, and the inputs made on the next line read it from
        // there. The screen and the cache agree, so the screen gets a scope.
        finish(rig.cache.upsertAsset(SnapshotAsset::fromJson(decodeJson(QByteArrayView(reworded))), {guide}));
        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(second->draftScope());
        // The scope includes the version of the checklist, so the reworded question leads to
        // another place on disk. The old draft is not offered, since its answer was given to a
        // different question.
        QVERIFY(!second->draftPending());
        QVERIFY(!second->inputBlocked());

        // The screen still showing the old checklist keeps no draft at all.
        PrestartScreenInputs stale = rig.inputs(1, 10);
        // Only this copy goes back to the old title. The cache keeps the new one, and the
        // disagreement between them is what denies the third screen a scope.
        stale.guide->questions[0].title = QStringLiteral("Tyres sound?");
        // The second screen gives up its claim first. A draft held elsewhere also leaves a screen
        // without a scope, so without this the last check could pass for that reason.
        second->dispose();
        auto third = rig.open(std::move(stale));
        QVERIFY(!third->draftScope());
    }

    void draftHeldElsewhere()
    {
        ScreenStateRig rig;
        auto first = rig.open(rig.inputs(1, 10));
        QVERIFY(first->draftScope());
        // Both screens are alive here and ask for the same draft. The second gets no scope and
        // takes no input, so two screens can never write one draft in turn.
        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(second->draftHeldElsewhere());
        QVERIFY(!second->draftScope());
        QCOMPARE(second->draftMessage(), PrestartScreenState::heldElsewhereMessage);
        QVERIFY(second->inputBlocked());
        QVERIFY(!second->canSubmit());

        first->dispose();
        first.reset();
        // The second screen does not notice the release by itself. The retry repeats the look-up,
        // finds the claim free and clears both the message and the block.
        second->retryDraft();
        finish(second->waitForDraftsLoaded());
        QVERIFY(!second->draftHeldElsewhere());
        QVERIFY(second->draftScope());
        QCOMPARE(second->draftMessage(), QString());
        second->chooseAnswer(0, true);
        rig.settle(*second);
        QVERIFY(rig.stored(*second->draftScope()));
    }

    void draftedPhotoGoneFailsTheResume()
    {
        ScreenStateRig rig;
        rig.picks->append(rig.pickable(QStringLiteral("one.jpg")));
        rig.picks->append(rig.pickable(QStringLiteral("two.jpg")));
        std::optional<PrestartDraftScope> scope;
        {
            auto first = rig.open(rig.inputs(1, 10));
            // The two photos are taken one after the other with a wait between, so that each
            // picked file ends up on the question it was queued for.
            first->chooseAnswer(0, false);
            first->takePhoto(0);
            QVERIFY(waitUntil([&] { return first->questions()->at(0).photos.size() == 1; }, 5000));
            first->chooseAnswer(1, false);
            first->takePhoto(1);
            QVERIFY(waitUntil([&] { return first->questions()->at(1).photos.size() == 1; }, 5000));
            rig.settle(*first);
            scope = first->draftScope();
            first->dispose();
        }
        // Read before the drafted photo is deleted. The final comparison still holds, so the draft
        // keeps its photos apart from the folder photoCopies() lists.
        const QStringList copiesBefore = rig.photoCopies();
        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(second->draftPending());
        // The draft's own copy of the second photo goes while the notice waits.
        const QString gone = second->pendingDraft()->answers.at(1).photos.first().path;
        QVERIFY(QFile::remove(gone));
        second->resumeDraft();
        finish(second->waitForResume());
        QCOMPARE(second->draftMessage(), PrestartScreenState::resumeFailedMessage);
        // The resume is all or nothing. The first question could have been restored in full, yet
        // it stays empty and the draft goes on waiting, so the operator can try again or discard
        // it.
        QVERIFY(second->draftPending());
        QVERIFY(!second->resumed());
        QVERIFY(!second->questions()->at(0).answer);
        QVERIFY(second->questions()->at(0).photos.isEmpty());
        // The first photo's new copy went again.
        QCOMPARE(rig.photoCopies(), copiesBefore);
    }

    void submittingOfflineQueuesItAndDropsTheDraft()
    {
        ScreenStateRig rig;
        // Asset 4 on the standard questions needs no signature, so the answers alone decide
        // whether the checklist can be sent.
        auto state = rig.open(rig.inputs(4, 0));
        const PrestartDraftScope scope = *state->draftScope();
        state->chooseAnswer(0, true);
        QVERIFY(!state->canSubmit());
        state->chooseAnswer(1, false, true);
        state->setDescription(1, QStringLiteral("dent in the tray"));
        // A No needs a photo even with a description. Saying that none can be taken is the other
        // way to meet the rule, and the next line uses it to unblock the submission.
        QCOMPARE(state->blockedReason(), QStringLiteral("A photo is required"));
        state->setPhotoUnavailable(1, true);
        rig.settle(*state);
        QVERIFY(rig.stored(scope));
        QVERIFY(state->canSubmit());
        QCOMPARE(state->outcomeLabel(), QStringLiteral("Pass with defect"));
        // The inputs carry no online controller, so the finished pre-start goes to the queue on
        // the device.
        state->submit();
        QVERIFY(waitUntil([&] { return state->closeWasRequested(); }, 5000));
        QCOMPARE(state->recordedOutcome(), std::optional<PrestartOutcome>(PrestartOutcome::successNo));
        // The queue entry is found under the screen's own identifier. The draft is removed only
        // after the entry exists, and draftClosed() shows that no later save can bring it back.
        QVERIFY(rig.queue.containsSubmission(state->clientUuid()));
        QCOMPARE(rig.queue.pendingCount(), 1);
        QVERIFY(waitUntil([&] { return !rig.stored(scope); }, 5000));
        QVERIFY(state->draftClosed());
    }

    void discardingTheSavedDraft()
    {
        ScreenStateRig rig;
        std::optional<PrestartDraftScope> scope;
        {
            auto first = rig.open(rig.inputs(1, 10));
            first->chooseAnswer(0, true);
            rig.settle(*first);
            scope = first->draftScope();
            first->dispose();
        }
        auto second = rig.open(rig.inputs(1, 10));
        QVERIFY(second->draftPending());
        // The screen stays open. Removing the draft lifts the notice and leaves an unanswered
        // checklist, with none of the old entries taken over.
        second->removeSavedDraft();
        QVERIFY(waitUntil([&] { return !second->draftPending(); }, 5000));
        QVERIFY(!rig.stored(*scope));
        QVERIFY(!second->questions()->at(0).answer);
        // Drafting goes on under the same scope from the next change.
        second->chooseAnswer(2, false);
        rig.settle(*second);
        const std::optional<PrestartDraft> saved = rig.stored(*scope);
        QVERIFY(saved);
        QCOMPARE(saved->answers.at(2).answer, std::optional<bool>(false));
        // The first question was answered in the discarded draft. It has to be empty in the new
        // one, which shows that the new draft was built from the screen and not on top of the old
        // file.
        QVERIFY(!saved->answers.at(0).answer);
    }
};

} // namespace

// The test classes are in an unnamed namespace and cannot be named from another source file. This
// function and the one below are the way in, and they hand over ownership as a plain QObject,
// which is what QTest::qExec() takes.
std::unique_ptr<QObject> makePrestartScreenStateFlowTest()
{
    return std::make_unique<TestPrestartScreenStateFlow>();
}

std::unique_ptr<QObject> makePrestartScreenStateDraftsTest()
{
    return std::make_unique<TestPrestartScreenStateDrafts>();
}

} // namespace vantorel

#include "test_prestart_screen_state.moc"
