#include "core_test_registry.h"

#include "core/debug_log.h"
#include "support/core/fake_clock.h"

#include <QCoreApplication>
#include <QTest>

#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

namespace vantorel {

namespace {

class SecretBearingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

QStringList numbered(const QString& prefix, int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines << QStringLiteral("[VN-SYNC] %1 %2").arg(prefix).arg(i);
    return lines;
}

// A log on a fake clock with a small allowance: 3 lines at once, then one per 10 ms, 5 waiting.
struct LogFixture
{
    FakeClock clock;
    QStringList lines;
    DebugLog log{clock, [this](const QString& line) { lines << line; }, DebugLog::Limits{3, 10ms, 5}};

    void logNumbered(int from, int to)
    {
        for (int i = from; i <= to; ++i)
            log.log(u"[VN-SYNC]", QStringLiteral("line %1").arg(i));
    }
};

} // namespace

class DebugLogTest : public QObject
{
    Q_OBJECT

private slots:
    void lineForm_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("line");
        QTest::newRow("bracketed tag") << logtag::boot.toString() << "Boot route resumeSession"
                                       << "[VN-BOOT] Boot route resumeSession";
        QTest::newRow("bare tag gets brackets") << "VN-KIOSK"
                                                << "Idle sign-out"
                                                << "[VN-KIOSK] Idle sign-out";
        QTest::newRow("empty tag") << ""
                                   << "x"
                                   << "[VN-LOG] x";
        QTest::newRow("line breaks cannot forge a second entry") << "[VN-WEB]"
                                                                 << "one\n[VN-BOOT] two\r\tthree"
                                                                 << "[VN-WEB] one [VN-BOOT] two  three";
        QTest::newRow("non-ASCII text kept") << "[VN-UA]"
                                             << "Zürich – ok"
                                             << "[VN-UA] Zürich – ok";
    }

    void lineForm()
    {
        QFETCH(QString, tag);
        QFETCH(QString, message);
        QFETCH(QString, line);
        FakeClock clock;
        QStringList lines;
        DebugLog log(clock, [&](const QString& l) { lines << l; });
        log.log(tag, message);
        QCOMPARE(lines, QStringList{line});
    }

    void burstThenBoundedRate_data()
    {
        QTest::addColumn<int>("logged");
        QTest::addColumn<int>("advanceMs");
        QTest::addColumn<int>("delivered");
        QTest::newRow("a burst within the allowance goes out at once") << 3 << 0 << 3;
        QTest::newRow("the line past the burst waits") << 4 << 0 << 3;
        QTest::newRow("not yet its turn") << 4 << 9 << 3;
        QTest::newRow("its turn after one interval") << 4 << 10 << 4;
        QTest::newRow("one line per interval after the burst") << 8 << 30 << 6;
        QTest::newRow("everything out after enough time") << 8 << 50 << 8;
    }

    void burstThenBoundedRate()
    {
        QFETCH(int, logged);
        QFETCH(int, advanceMs);
        QFETCH(int, delivered);
        LogFixture f;
        f.logNumbered(1, logged);
        f.clock.advance(std::chrono::milliseconds(advanceMs));
        QCOMPARE(f.lines, numbered("line", 1, delivered));
        QCOMPARE(f.log.pending(), logged - delivered);
    }

    void quietPeriodRefillsTheBurst()
    {
        LogFixture f;
        f.logNumbered(1, 3);
        f.clock.advance(1000ms);
        f.logNumbered(4, 6);
        QCOMPARE(f.lines, numbered("line", 1, 6));
    }

    void overflowIsCountedNotSilent()
    {
        LogFixture f;
        // 3 go out, 5 fill the queue, 4 find it full.
        f.logNumbered(1, 12);
        f.clock.advance(1000ms);
        QCOMPARE(f.lines, numbered("line", 1, 8) << "[VN-LOG] 4 log lines dropped");

        f.log.log(u"[VN-SYNC]", u"later");
        QCOMPARE(f.lines.last(), QStringLiteral("[VN-SYNC] later"));
    }

    void dropCountGoesOutBeforeTheNextLine()
    {
        LogFixture f;
        f.logNumbered(1, 10);
        // Two queued lines went out, so there is room for the count and one more line.
        f.clock.advance(20ms);
        f.log.log(u"[VN-SYNC]", u"after the gap");
        f.clock.advance(1000ms);
        QCOMPARE(f.lines,
                 numbered("line", 1, 8) << "[VN-LOG] 2 log lines dropped"
                                        << "[VN-SYNC] after the gap");
    }

    void flushAndDestructionDeliverEverything()
    {
        FakeClock clock;
        QStringList lines;
        {
            DebugLog log(
                clock, [&](const QString& l) { lines << l; }, DebugLog::Limits{3, 10ms, 5});
            for (int i = 1; i <= 6; ++i)
                log.log(u"[VN-SYNC]", QStringLiteral("line %1").arg(i));
            log.flush();
            QCOMPARE(lines, numbered("line", 1, 6));
            QCOMPARE(log.pending(), 0);
            log.log(u"[VN-SYNC]", u"line 7");
        }
        QCOMPARE(lines, numbered("line", 1, 7));
    }

    void linesFromAnotherThreadKeepTheirOrder()
    {
        LogFixture f;
        std::thread worker([&f] { f.logNumbered(1, 5); });
        worker.join();
        QCoreApplication::sendPostedEvents();
        f.clock.advance(100ms);
        QCOMPARE(f.lines, numbered("line", 1, 5));
    }

    void vnLogUsesTheProcessLogAndItsSink()
    {
        QStringList lines;
        DebugLog& log = DebugLog::instance();
        const DebugLog::Sink previous = log.setSink([&](const QString& l) { lines << l; });
        vnLog(logtag::prestart, u"Queued pre-start sent");
        log.flush();
        log.setSink(previous);
        QCOMPARE(lines, QStringList{"[VN-PRESTART] Queued pre-start sent"});
    }

    void qtRegistrationNoise_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("noise");
        const QString tail = QStringLiteral(" is neither a QObject, nor default- and copy-constructible. "
                                            "You should not use it as a QML type.");
        QTest::newRow("the certificate error") << "QWebEngineCertificateError" + tail << true;
        QTest::newRow("the full-screen request") << "QWebEngineFullScreenRequest" + tail << true;
        QTest::newRow("the loading info") << "QWebEngineLoadingInfo" + tail << true;
        QTest::newRow("one of the app's own types") << "VNThemeContext" + tail << false;
        QTest::newRow("a line feed after it") << "QWebEngineLoadingInfo" + tail + "\n" << false;
        QTest::newRow("a QML warning") << "qrc:/x.qml:3: ReferenceError: y is not defined" << false;
    }

    void qtRegistrationNoise()
    {
        QFETCH(QString, message);
        QFETCH(bool, noise);
        QCOMPARE(isQtRegistrationNoise(message), noise);
    }

    void redactUrlForLog_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");

        QTest::newRow("query, fragment and user info dropped")
            << "https://user:secret@platform.example:8443/map/?token=abc&sessionid=x#state=1"
            << "https://platform.example:8443/map/";
        QTest::newRow("host only") << "https://platform.example"
                                   << "https://platform.example";
        QTest::newRow("kiosk token in the path") << "https://platform.example/kiosk/AbCdEf0123456789xyz/provision/"
                                                 << "https://platform.example/kiosk/…/provision/";
        QTest::newRow("a lower-case kiosk token is elided")
            << "https://platform.example/kiosk/abcdefghijklmnopqrstuvwxyzabcdefghijklmn/"
            << "https://platform.example/kiosk/…/";
        QTest::newRow("a kiosk page of a word is kept") << "https://platform.example/kiosk/enrol/"
                                                        << "https://platform.example/kiosk/enrol/";
        QTest::newRow("15 mixed characters are kept") << "https://platform.example/x/Ab3456789012345/"
                                                      << "https://platform.example/x/Ab3456789012345/";
        QTest::newRow("16 mixed characters are elided") << "https://platform.example/x/Ab34567890123456/"
                                                        << "https://platform.example/x/…/";
        QTest::newRow("16 digits are elided") << "https://platform.example/1234567890123456"
                                              << "https://platform.example/…";
        QTest::newRow("a short id is kept") << "https://platform.example/asset/4711/"
                                            << "https://platform.example/asset/4711/";
        QTest::newRow("long word-like segments are kept")
            << "https://platform.example/map-view/native-preferences/super_user_switch_login/app.settings.page/"
            << "https://platform.example/map-view/native-preferences/super_user_switch_login/app.settings.page/";
        QTest::newRow("a long lower-case segment with one digit is elided")
            << "https://platform.example/abcdefghijklmno1"
            << "https://platform.example/…";
        QTest::newRow("a long upper-case segment is elided") << "https://platform.example/ABCDEFGHIJKLMNOPQ/"
                                                             << "https://platform.example/…/";
        QTest::newRow("uuid segment") << "https://platform.example/isolated/123e4567-e89b-12d3-a456-426614174000"
                                      << "https://platform.example/isolated/…";
        QTest::newRow("percent-encoded segment counts as written") << "https://platform.example/%E2%9C%93abcdefgh/"
                                                                   << "https://platform.example/…/";
        QTest::newRow("dotted token is elided") << "https://platform.example/t/eyJhbGciOi.eyJzdWIiOi.c2lnbmF0dXJl"
                                                << "https://platform.example/t/…";
        QTest::newRow("IPv6 host keeps its brackets") << "https://[::1]:8443/app-session/"
                                                      << "https://[::1]:8443/app-session/";
        QTest::newRow("scheme and host are lower-cased") << "HTTPS://Platform.Example/Map/"
                                                         << "https://platform.example/Map/";
        QTest::newRow("data address shows only its scheme") << "data:text/html,<b>sessionid=abc</b>"
                                                            << "data:…";
        QTest::newRow("file address shows only its scheme") << "file:///home/someone/token.txt"
                                                            << "file:…";
        QTest::newRow("custom scheme callback") << "vantorel-auth://callback?token=abc"
                                                << "vantorel-auth://callback";
        QTest::newRow("empty") << ""
                               << "(no address)";
        QTest::newRow("relative") << "map/asset/1"
                                  << "(invalid address)";
    }

    void redactUrlForLog()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(vantorel::redactUrlForLog(QUrl(address)), shown);
    }

    void exceptionTypeNames()
    {
        const SecretBearingError secret("sessionid=abc123");
        QCOMPARE(exceptionTypeName(secret), QStringLiteral("vantorel::(anonymous namespace)::SecretBearingError"));
        QCOMPARE(exceptionTypeName(std::out_of_range("x")), QStringLiteral("std::out_of_range"));

        try {
            throw SecretBearingError("csrftoken=abc");
        } catch (const std::exception&) {
            QCOMPARE(currentExceptionTypeName(), QStringLiteral("vantorel::(anonymous namespace)::SecretBearingError"));
        }
        try {
            throw 42;
        } catch (...) {
            QCOMPARE(currentExceptionTypeName(), QStringLiteral("int"));
        }
        QCOMPARE(currentExceptionTypeName(), QStringLiteral("unknown"));
    }
};

} // namespace vantorel

VN_REGISTER_CORE_TEST(vantorel::DebugLogTest);
#include "test_debug_log.moc"
