/*
 * Exercises a history session that reads its value from a source and keeps the first acceptable
 * one as its pin, refusing a different value afterwards. Each test builds a session from a
 * ScriptedSource and a callback telling whether the tab is still current, then runs a read to its
 * end or starts it against a closed gate. Holding the gate lets a test change the callback's
 * answer, or start a second read, before the source replies.
 */
#include "live_map_tests.h"
#include "task_runner.h"

#include "core/one_shot.h"
#include "live_map/client/native_history_session.h"

#include <QTest>

namespace vantorel {

using testing::failureOf;
using testing::run;
using testing::start;

namespace {

/// A session source whose answer the test sets, and which it can hold until release().
struct ScriptedSource
{
    // Looked at when the answer is made, after any gate, so a test may change it between reads;
    // nullopt means the source has no session to give.
    std::optional<QString> value;
    bool fails = false;
    std::optional<OneShot<>> gate;

    // Must come before the read it is to hold, since answer() looks for a gate once, on entry.
    void hold() { gate = OneShot<>(); }
    void release()
    {
        if (gate)
            gate->set();
    }

    // The closure keeps a bare pointer to this object, so the source must stay where it is and
    // outlive the reads made through it.
    NativeHistorySession::SessionSource source()
    {
        return [this]() { return answer(this); };
    }

    // The pointer is a coroutine parameter and so is copied into the frame: a suspended answer
    // does not need the closure from source() to stay alive.
    static QCoro::Task<std::optional<QString>> answer(ScriptedSource* self)
    {
        if (self->gate) {
            // Copies share one state: release() sets the member while the wait is on this copy,
            // which lives in the frame and survives a later hold() replacing the member.
            OneShot<> opened = *self->gate;
            co_await opened;
        }
        // Tested after the gate, so a held read fails only once release() has been called.
        if (self->fails)
            throw std::runtime_error("The secure store is locked.");
        // A copy: QCoro moves from an lvalue handed to co_return.
        co_return std::optional<QString>(self->value);
    }
};

} // namespace

class NativeHistorySessionTest : public QObject
{
    Q_OBJECT

private slots:
    void pinsTheFirstValue()
    {
        ScriptedSource source{QStringLiteral("first")};
        const auto session = NativeHistorySession::create(source.source(), [] { return true; });
        QCOMPARE(run(session->read()), QStringLiteral("first"));
        QCOMPARE(run(session->read()), QStringLiteral("first"));
        // The pin is set by now, so a changed value is an error and does not replace it.
        source.value = QStringLiteral("second");
        QCOMPARE(failureOf<LiveMapException>(session->read()).message(), live_map_text::accountChanged.toString());
        QCOMPARE(session->pinnedSession(), std::optional<QString>(QStringLiteral("first")));
    }

    // A missing or empty value asks for a sign-in; one with a semicolon, carriage return or line
    // feed inside is called invalid and does not.
    void refusedValuesPinNothing_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("needsSignIn");
        QTest::newRow("none") << std::optional<QString>() << live_map_text::signInToOpenHistory.toString() << true;
        // An optional that holds an empty string: a test for nullopt alone would let it through.
        QTest::newRow("empty") << std::optional<QString>(QString()) << live_map_text::signInToOpenHistory.toString()
                               << true;
        QTest::newRow("semicolon") << std::optional<QString>(QStringLiteral("abc;def"))
                                   << live_map_text::invalidHistorySession.toString() << false;
        QTest::newRow("carriage return") << std::optional<QString>(QStringLiteral("abc\rdef"))
                                         << live_map_text::invalidHistorySession.toString() << false;
        QTest::newRow("line feed") << std::optional<QString>(QStringLiteral("abc\ndef"))
                                   << live_map_text::invalidHistorySession.toString() << false;
    }

    void refusedValuesPinNothing()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(QString, message);
        QFETCH(bool, needsSignIn);
        ScriptedSource source{value};
        const auto session = NativeHistorySession::create(source.source(), [] { return true; });
        const LiveMapException failure = failureOf<LiveMapException>(session->read());
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.needsSignIn(), needsSignIn);
        QCOMPARE(session->pinnedSession(), std::nullopt);
        // A refusal leaves the session usable: as nothing was pinned, the next good value becomes
        // the pin.
        source.value = QStringLiteral("proper");
        QCOMPARE(run(session->read()), QStringLiteral("proper"));
        QCOMPARE(session->pinnedSession(), std::optional<QString>(QStringLiteral("proper")));
    }

    void tabThatStopsBeingCurrentDuringTheRead()
    {
        ScriptedSource source{QStringLiteral("value")};
        bool current = true;
        const auto session = NativeHistorySession::create(source.source(), [&current] { return current; });
        source.hold();
        auto read = start(session->read());
        // Changed after the read began and before the source answers, so a check made only at the
        // start would let "value" be pinned.
        current = false;
        source.release();
        QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::accountChanged.toString());
        QCOMPARE(session->pinnedSession(), std::nullopt);
    }

    // The same source failure is reported in two ways: as itself while the tab is current, and as
    // a changed account when the tab stopped being current during the wait.
    void sourceFailureOfATabNoLongerCurrent()
    {
        ScriptedSource source;
        source.fails = true;
        bool current = true;
        const auto session = NativeHistorySession::create(source.source(), [&current] { return current; });
        // While current, the source's own failure comes through.
        QCOMPARE(QString::fromUtf8(failureOf<std::runtime_error>(session->read()).what()),
                 QStringLiteral("The secure store is locked."));
        source.hold();
        auto read = start(session->read());
        current = false;
        source.release();
        QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::accountChanged.toString());
    }

    void notCurrentBeforeReading()
    {
        ScriptedSource source{QStringLiteral("value")};
        // The source's value is acceptable, so only the callback can cause the refusal.
        const auto session = NativeHistorySession::create(source.source(), [] { return false; });
        QCOMPARE(failureOf<LiveMapException>(session->read()).message(), live_map_text::accountChanged.toString());
    }

    void overlappingReadsCompareWithTheFirstPin()
    {
        ScriptedSource source{QStringLiteral("one")};
        const auto session = NativeHistorySession::create(source.source(), [] { return true; });
        source.hold();
        auto first = start(session->read());
        // Both reads begin before the source may answer, so neither finds a pin at its start; the
        // later one to finish must accept the equal value pinned by the other.
        auto second = start(session->read());
        source.release();
        QCOMPARE(first.get(), QStringLiteral("one"));
        QCOMPARE(second.get(), QStringLiteral("one"));
    }

    void readerKeepsTheSessionAlive()
    {
        ScriptedSource source{QStringLiteral("kept")};
        LiveMapApi::SessionReader reader;
        {
            const auto session = NativeHistorySession::create(source.source(), [] { return true; });
            // After this scope the reader is the only handle left, so it must share ownership of
            // the session. The source is declared outside because it is reached through a bare
            // pointer.
            reader = session->reader();
        }
        QCOMPARE(run(reader()), std::optional<QString>(QStringLiteral("kept")));
    }
};

std::unique_ptr<QObject> makeNativeHistorySessionTest()
{
    return std::make_unique<NativeHistorySessionTest>();
}

} // namespace vantorel

#include "test_native_history_session.moc"
