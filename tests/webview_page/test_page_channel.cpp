/*
 * Drives PageChannel without a web view: call() plays the page, the onCall callback plays the app,
 * and a QSignalSpy on answered records what goes back. The channel gives an accepted call an id of
 * its own, which the app later hands to answer(); the signal then carries the document, that
 * document's number, the success flag and the result text. A call that can't be read never reaches
 * onCall.
 */
#include "webview_page_tests.h"

#include "webview/page/quick_web_engine_view.h"

#include <QSignalSpy>
#include <QTest>

using namespace vantorel;

/// The page channel's calls and answers: each answer goes back to the document that called,
/// with that document's own number, once.
class TestPageChannel : public QObject
{
    Q_OBJECT

private:
    struct Called
    {
        int callId = 0;
        QString name;
    };

private slots:
    void answersGoBackToTheDocumentThatCalled()
    {
        PageChannel channel;
        QList<Called> calls;
        channel.onCall = [&](int callId, const QString& name, const Json&) { calls.append({callId, name}); };
        QSignalSpy answered(&channel, &PageChannel::answered);

        // Two documents of the view, each counting its calls from 1.
        channel.call(QStringLiteral("doc-a"), 1, QStringLiteral("scan"), QStringLiteral("[{\"type\":\"qr\"}]"));
        // Both documents use the number 1, so only the channel's own id can tell the two calls
        // apart.
        channel.call(QStringLiteral("doc-b"), 1, QStringLiteral("themeChanged"), QStringLiteral("[\"dark\"]"));
        QCOMPARE(calls.size(), 2);
        QVERIFY(calls[0].callId != calls[1].callId);
        QCOMPARE(answered.count(), 0);

        // Answering in reverse order shows that the id, not the order of calls, picks the
        // document.
        channel.answer(calls[1].callId, true, QStringLiteral("null"));
        channel.answer(calls[0].callId, false, QStringLiteral("\"cancelled\""));
        QCOMPARE(answered.count(), 2);
        // The result is passed on as the JSON text it was given, quotes included.
        QCOMPARE(answered[0], (QVariantList{QStringLiteral("doc-b"), 1, true, QStringLiteral("null")}));
        QCOMPARE(answered[1], (QVariantList{QStringLiteral("doc-a"), 1, false, QStringLiteral("\"cancelled\"")}));

        // A call is answered once; a number the app never gave out answers nothing.
        channel.answer(calls[0].callId, true, QStringLiteral("null"));
        channel.answer(calls[1].callId + 100, true, QStringLiteral("null"));
        QCOMPARE(answered.count(), 2);
    }

    void callsItCannotReadAreRefusedToTheirDocument_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("arguments");
        QTest::addColumn<bool>("refused");

        const QString longName(65, QLatin1Char('n'));
        QTest::newRow("not JSON") << "doc-a" << "scan" << "[" << true;
        QTest::newRow("not a list") << "doc-a" << "scan" << "{}" << true;
        QTest::newRow("a name too long") << "doc-a" << longName << "[]" << true;
        QTest::newRow("arguments too large") << "doc-a" << "scan" << QString(PageChannel::maxCallText + 1, u' ')
                                             << true;
        // Without a document there is nobody to answer.
        QTest::newRow("no document") << "" << "scan" << "[]" << false;
        QTest::newRow("a document name too long") << QString(65, QLatin1Char('d')) << "scan" << "[]" << false;
    }

    void callsItCannotReadAreRefusedToTheirDocument()
    {
        QFETCH(QString, document);
        QFETCH(QString, name);
        QFETCH(QString, arguments);
        QFETCH(bool, refused);
        PageChannel channel;
        int calls = 0;
        channel.onCall = [&](int, const QString&, const Json&) { ++calls; };
        QSignalSpy answered(&channel, &PageChannel::answered);
        channel.call(document, 4, name, arguments);
        QCOMPARE(calls, 0);
        // A refusal is emitted during call() itself, so the spy can be read straight away. With no
        // usable document name the call is dropped without a signal.
        QCOMPARE(answered.count(), refused ? 1 : 0);
        // The spy holds an entry only for refused rows; reading answered[0] in the others would go
        // out of range.
        if (refused) {
            QCOMPARE(answered[0][0].toString(), document);
            QCOMPARE(answered[0][1].toInt(), 4);
            QCOMPARE(answered[0][2].toBool(), false);
        }
    }

    void theOldestOpenCallIsForgottenPastTheLimit()
    {
        PageChannel channel;
        QList<int> callIds;
        channel.onCall = [&](int callId, const QString&, const Json&) { callIds.append(callId); };
        QSignalSpy answered(&channel, &PageChannel::answered);
        // One call more than the limit pushes out the call numbered 1. It is dropped silently: no
        // signal is emitted for it, neither now nor when it is answered below.
        for (int i = 1; i <= PageChannel::maxOpenCalls + 1; ++i)
            channel.call(QStringLiteral("doc-a"), i, QStringLiteral("scan"), QStringLiteral("[]"));
        channel.answer(callIds.first(), true, QStringLiteral("null"));
        QCOMPARE(answered.count(), 0);
        // The calls are numbered from 1 and the list from 0, so callIds[1] belongs to call 2, now
        // the oldest one still open.
        channel.answer(callIds[1], true, QStringLiteral("null"));
        channel.answer(callIds.last(), true, QStringLiteral("null"));
        QCOMPARE(answered.count(), 2);
        QCOMPARE(answered[0][1].toInt(), 2);
        QCOMPARE(answered[1][1].toInt(), PageChannel::maxOpenCalls + 1);
    }
};

REGISTER_WEBVIEW_PAGE_TEST(TestPageChannel)
#include "test_page_channel.moc"
