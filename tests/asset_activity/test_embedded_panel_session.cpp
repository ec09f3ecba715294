/*
 * Drives one EmbeddedPanelSession through load, pause and resume against a session store held
 * behind a gate, and checks what becomes of the answer kept during the pause. Each row pins and
 * loads under session-1 with the gate open, then pauses, closes the gate again and changes the
 * store. The resume is thus suspended at its read when the gate opens, and the row's change is
 * what that read meets. The callbacks count and collect, so the final checks cover what happened
 * and what did not.
 */
#include "asset_activity_tests.h"

#include "core/one_shot.h"
#include "live_map/activity/embedded_panel_session.h"
#include "live_map/client/live_map_api.h"
#include "live_map/task_runner.h"
#include "live_map/client/live_map_exception.h"

#include <QTest>

#include <stdexcept>

namespace vantorel {

namespace {

constexpr QStringView accountChangedText = u"Your account changed.";
constexpr QStringView accountUnverifiedText = u"Could not verify your account.";

/// A session store whose reads wait until the test opens the gate, so a tab can be hidden again
/// while its session is being read.
struct GatedSession
{
    // Reads suspend here until set() is called. Assigning a fresh OneShot closes the gate again
    // for the next read.
    OneShot<> gate;
    std::optional<QString> value;
    bool broken = false;

    LiveMapApi::SessionReader reader()
    {
        // The reader holds a raw pointer to this struct, so the store has to outlive the api built
        // on it.
        return [this] { return read(this); };
    }

    static QCoro::Task<std::optional<QString>> read(GatedSession* session)
    {
        co_await session->gate;
        // The fields are looked at after the wait, so a change made while a read is held still
        // decides its result. A broken store throws, whereas an empty value is a completed read
        // that found no session.
        if (session->broken)
            throw std::runtime_error("the store cannot be read");
        co_return std::optional<QString>(session->value);
    }
};

} // namespace

class EmbeddedPanelSessionTest : public QObject
{
    Q_OBJECT

private slots:
    // A paused tab's kept answer shows again once, and only when the session read on its return
    // is the one it was loaded under; a check overtaken by the tab (hidden again, gone) does
    // nothing at all.
    void resumeShowsTheKeptAnswerOnlyUnderItsSession_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("reported");
        /// The failure's sentence; empty: the reported failure's own.
        QTest::addColumn<QString>("sentence");
        QTest::newRow("same session") << "" << true << false << false << QString();
        QTest::newRow("another account") << "another account" << false << true << true
                                         << accountChangedText.toString();
        QTest::newRow("signed out") << "signed out" << false << true << true << QString();
        QTest::newRow("store broken") << "store broken" << false << true << false
                                      << accountUnverifiedText.toString();
        QTest::newRow("hidden again while reading") << "hidden again" << false << false << false << QString();
    }

    void resumeShowsTheKeptAnswerOnlyUnderItsSession()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shown);
        QFETCH(bool, failed);
        QFETCH(bool, reported);
        QFETCH(QString, sentence);
        GatedSession store{{}, QStringLiteral("session-1")};
        store.gate.set();
        LiveMapApi api(QUrl(QStringLiteral("https://fleet.example.test")), store.reader());

        EmbeddedPanelSession session({accountChangedText, accountUnverifiedText});
        QVERIFY(session.setEmbedded(true));
        const std::optional<QString> pinned = testing::run(session.pin(&api, false, [] { return false; }));
        QCOMPARE(pinned, std::optional<QString>(QStringLiteral("session-1")));
        session.loaded(pinned);
        QVERIFY(session.shows(true));
        session.pause();
        QVERIFY(!session.shows(true));
        QVERIFY(session.resumable(true));

        // The pin has completed by now, so no read is left waiting on the gate that is replaced
        // here.
        store.gate = OneShot<>();
        if (meanwhile == QLatin1String("another account"))
            store.value = QStringLiteral("session-2");
        else if (meanwhile == QLatin1String("signed out"))
            store.value.reset();
        else if (meanwhile == QLatin1String("store broken"))
            store.broken = true;
        bool stale = false;
        int shownCount = 0;
        QStringList failures;
        QList<LiveMapException> errors;
        const auto resuming = testing::start(
            session.resume(&api, [&] { return stale; },
                           {[&] { ++shownCount; }, [&](QString failure) { failures.append(failure); },
                            [&](const LiveMapException& error) { errors.append(error); }}));
        // Shows that the resume is held at its read; had it finished already, setting stale below
        // would test nothing.
        QVERIFY(!resuming.isDone());
        if (meanwhile == QLatin1String("hidden again"))
            stale = true;
        store.gate.set();
        QVERIFY(testing::waitUntil([&] { return resuming.isDone(); }));
        // Nothing more comes later.
        QTest::qWait(20);

        QCOMPARE(shownCount, shown ? 1 : 0);
        QCOMPARE(session.shows(true), shown);
        QCOMPARE(failures.size(), failed ? 1 : 0);
        QCOMPARE(errors.size(), reported ? 1 : 0);
        // Of the failing rows only "signed out" has no sentence, and it also reports, so
        // errors.first() exists whenever it is read here.
        if (failed)
            QCOMPARE(failures.first(), sentence.isEmpty() ? errors.first().message() : sentence);
        if (meanwhile == QLatin1String("signed out"))
            QVERIFY(errors.first().needsSignIn());
    }
};

std::unique_ptr<QObject> makeEmbeddedPanelSessionTest()
{
    return std::make_unique<EmbeddedPanelSessionTest>();
}

} // namespace vantorel

#include "test_embedded_panel_session.moc"
