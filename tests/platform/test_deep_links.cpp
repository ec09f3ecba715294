/*
 * Exercises how a program start either passes its links to an instance already listening on a
 * local socket or becomes that listener itself. Most tests take a name from a shared temporary
 * folder, run a start to its end, and then read the launch link, watch the received-link signal or
 * talk to the socket as a raw client. A second start under the same name finds the first only
 * while the first result is still in scope. Time-outs run on a fake clock that moves when a test
 * advances it, so tests that leave it alone see no time-out.
 */
#include "platform_tests.h"

#include "platform/hand_over_message.h"
#include "platform/single_instance_links.h"
#include "support/core/fake_clock.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vantorel;
using namespace std::chrono_literals;

namespace {

// Takes the first argument of each recorded signal as a URL, in the order of emission, so a
// comparison with urls() also checks the order of delivery.
QList<QUrl> links(const QSignalSpy& spy)
{
    QList<QUrl> found;
    for (const QList<QVariant>& call : spy)
        found << call.first().toUrl();
    return found;
}

QList<QUrl> urls(const QStringList& texts)
{
    QList<QUrl> made;
    for (const QString& text : texts)
        made << QUrl(text);
    return made;
}

} // namespace

class TestDeepLinks : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test object, and the sockets of the tests lie side by side in
    // it. It is removed with the object.
    QTemporaryDir m_folder;
    // Shared by the tests, so timers may already be registered when a test begins. Compare counts
    // with a value read beforehand, not with zero.
    FakeClock m_clock;
    int m_names = 0;

    // The counter is raised before use, giving links-1, links-2 and so on. No two calls return the
    // same path, so a test cannot meet the listener of another one. Tests that need two starts to
    // meet must keep the name and pass it twice.
    QString freshName() { return m_folder.filePath(QStringLiteral("links-%1").arg(++m_names)); }

    // Runs the asynchronous start to its end and returns its outcome. The peer check defaults to
    // the real one, which accepts this process talking to itself; tests of a foreign user pass
    // otherUser instead.
    SingleInstanceLinks::Startup start(const QStringList& arguments, const QString& name,
                                       SingleInstanceLinks::PeerCheck samePeer = &SingleInstanceLinks::peerIsSameUser)
    {
        return complete(SingleInstanceLinks::start(arguments, name, m_clock, std::move(samePeer)));
    }

    // What a peer check says of a process of another user.
    static bool otherUser(qintptr) { return false; }

private slots:
    void linksAmongTheArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("links");

        QTest::newRow("program and a platform link")
            << QStringList{"/usr/bin/vantorel_app", "https://app.fleet.test/map/?asset_id=7"}
            << QStringList{"https://app.fleet.test/map/?asset_id=7"};
        QTest::newRow("options and words are no links")
            << QStringList{"vantorel_app", "-platform", "offscreen", "web_view_title_bar", "12"} << QStringList{};
        QTest::newRow("custom scheme") << QStringList{"app", "vantorel://open/inbox"}
                                       << QStringList{"vantorel://open/inbox"};
        QTest::newRow("several, in order") << QStringList{"app", "https://a.test/1", "--x", "https://b.test/2"}
                                           << QStringList{"https://a.test/1", "https://b.test/2"};
        // QUrl reads this text as a URL with the scheme "c", so having a scheme is not enough to
        // count as a link.
        QTest::newRow("drive-letter path") << QStringList{"app", "C:/Users/x/file.txt"} << QStringList{};
        QTest::newRow("relative path") << QStringList{"app", "docs/page.html"} << QStringList{};
        // The scheme is present but nothing follows it, so there is nothing to open.
        QTest::newRow("scheme alone") << QStringList{"app", "mailto:"} << QStringList{};
    }

    void linksAmongTheArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, links);
        QStringList found;
        for (const QUrl& link : SingleInstanceLinks::linksIn(arguments))
            found << link.toString();
        QCOMPARE(found, links);
    }

    void aLinkReadsTheSameLaunchedOrHandedOver_data()
    {
        QTest::addColumn<QString>("argument");

        // The escaped space has to stay escaped on the way, since the comparison is between whole
        // URLs.
        QTest::newRow("platform link") << QStringLiteral("https://app.fleet.test/a?x=1&y=%20");
        // The fragment starts at the first '#', so the second one is part of it and must not cut
        // it short.
        QTest::newRow("hash inside the fragment") << QStringLiteral("vantorel://open/inbox#a#b");
        QTest::newRow("non-ASCII path") << QStringLiteral("https://app.fleet.test/\u00e9t\u00e9");
    }

    // Sends the parsed launch link through the hand-over format and back without a socket, so a
    // difference can come only from writing or reading the message.
    void aLinkReadsTheSameLaunchedOrHandedOver()
    {
        QFETCH(QString, argument);
        const QList<QUrl> launched = SingleInstanceLinks::linksIn({argument});
        QCOMPARE(launched.size(), 1);
        const std::optional<QList<QUrl>> handedOver = hand_over::read(hand_over::message(launched));
        // An unreadable message gives an empty optional. The check ends the test here, before the
        // value is dereferenced below.
        QVERIFY(handedOver);
        QCOMPARE(*handedOver, launched);
        QCOMPARE(handedOver->first().fragment(), launched.first().fragment());
    }

    // Two links are given, yet the first read returns the first link and the second read returns
    // nothing. Reading uses the launch link up, and the other link does not move into its place.
    void theFirstStartKeepsItsLaunchLinkForOneRead()
    {
        const auto startup =
            start({"app", "https://app.fleet.test/map/?asset_id=7", "https://app.fleet.test/x"}, freshName());
        QVERIFY(!startup.handedOver);
        QVERIFY(startup.links);
        QVERIFY(startup.links->isListening());
        QCOMPARE(complete(startup.links->initialLink()),
                 QUrl(QStringLiteral("https://app.fleet.test/map/?asset_id=7")));
        QCOMPARE(complete(startup.links->initialLink()), std::nullopt);
    }

    void aStartWithoutLinksHasNoLaunchLink()
    {
        const auto startup = start({"app"}, freshName());
        QVERIFY(startup.links);
        QCOMPARE(complete(startup.links->initialLink()), std::nullopt);
    }

    // The second row shows that a start without links still counts as handed over: it finds the
    // running instance and gets no link source of its own.
    void aLaterStartHandsItsLinksOver_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("delivered");

        QTest::newRow("two links") << QStringList{"app", "https://app.fleet.test/a?x=1&y=%20", "vantorel://b"}
                                   << QStringList{"https://app.fleet.test/a?x=1&y=%20", "vantorel://b"};
        QTest::newRow("no link") << QStringList{"app"} << QStringList{};
    }

    void aLaterStartHandsItsLinksOver()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, delivered);

        const QString name = freshName();
        const auto first = start({"app", "https://app.fleet.test/launch"}, name);
        QVERIFY(first.links);
        // The spy has to exist before the second start, or signals sent during that start would be
        // missed.
        QSignalSpy received(first.links.get(), &DeepLinkSource::linkReceived);

        const auto second = start(arguments, name);
        // The two results exclude each other here: a start that handed over has no link source, so
        // a caller must test the pointer before using it.
        QVERIFY(second.handedOver);
        QVERIFY(!second.links);
        // The second start may return before the first instance has read the socket, so the test
        // lets the event loop run until the expected number has arrived.
        if (!delivered.isEmpty())
            QTRY_COMPARE(received.count(), delivered.size());
        QCOMPARE(links(received), urls(delivered));
        // The hand-over is not a launch link of the running instance.
        QCOMPARE(complete(first.links->initialLink()), QUrl(QStringLiteral("https://app.fleet.test/launch")));
    }

    void aSocketLeftByACrashIsTakenOver()
    {
        const QString name = freshName();
        {
            // A plain file takes the place of the dead socket: the path is occupied but nobody
            // answers there. The inner block closes the file before the start and leaves it on
            // disk.
            QFile stale(name);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        const auto startup = start({"app"}, name);
        QVERIFY(!startup.handedOver);
        QVERIFY(startup.links->isListening());
        // Listening alone could still mean a different path. A later start that reaches the
        // instance under the same name shows that the path itself was taken over.
        const auto later = start({"app", "https://app.fleet.test/after"}, name);
        QVERIFY(later.handedOver);
    }

    void aHandOverIsBounded_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("delivered");

        QByteArray many;
        // Builds 40 lines, each ended by a line feed; the row below adds one more, and that blank
        // line ends the message. The row can pass only while maxLinksPerHandOver is at most 40, so
        // raise this number along with the limit.
        for (int i = 0; i < 40; ++i)
            many += "https://app.fleet.test/" + QByteArray::number(i) + '\n';
        QTest::newRow("more links than allowed") << many + '\n' << SingleInstanceLinks::maxLinksPerHandOver;
        // The blank line after "/relative" ends the message. The two lines before it are no links,
        // and the valid link after it comes too late, so the count is 0.
        QTest::newRow("lines that are no links") << QByteArray("hello\n/relative\n\nhttps://late.test/\n\n") << 0;
        // Holds no line feed at all and is ten bytes over the limit, so it is the size that has to
        // end the connection.
        QTest::newRow("too many bytes") << QByteArray(SingleInstanceLinks::maxHandOverBytes + 10, 'a') << 0;
    }

    void aHandOverIsBounded()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, delivered);

        const auto startup = start({"app"}, freshName());
        QSignalSpy received(startup.links.get(), &DeepLinkSource::linkReceived);
        // A bare socket is used because a regular start would send a well-formed message, while
        // these rows need raw bytes.
        QLocalSocket peer;
        peer.connectToServer(startup.links->serverName());
        QVERIFY(peer.waitForConnected(5000));
        peer.write(message);
        QVERIFY(peer.waitForBytesWritten(5000));
        // The fake clock stands still in this test, so the listener closes because of what it
        // read, not because of a time-out. Waiting for the close also means the count below is
        // taken after the message was dealt with.
        QTRY_VERIFY(peer.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), delivered);
    }

    void aStalledHandOverIsDroppedAfterItsTimeOut()
    {
        const auto startup = start({"app"}, freshName());
        QSignalSpy received(startup.links.get(), &DeepLinkSource::linkReceived);
        // Taken after the start and before the connection, so the one extra timer seen later
        // belongs to the connection.
        const int timersBefore = m_clock.activeTimerCount();
        QLocalSocket peer;
        peer.connectToServer(startup.links->serverName());
        QVERIFY(peer.waitForConnected(5000));
        // The link's own line is complete, but the blank line that ends a message is missing.
        // Nothing may be delivered from it, which the final count of 0 confirms.
        peer.write("https://app.fleet.test/unfinished\n");
        QVERIFY(peer.waitForBytesWritten(5000));
        // The running instance has taken the connection once its time-out runs.
        QTRY_COMPARE(m_clock.activeTimerCount(), timersBefore + 1);

        // Checks both sides of the limit: one millisecond short of it the connection still stands,
        // and the next millisecond ends it. Advancing before the timer was registered would not
        // count towards this limit.
        m_clock.advance(SingleInstanceLinks::handOverTimeout - 1ms);
        QCOMPARE(peer.state(), QLocalSocket::ConnectedState);
        m_clock.advance(1ms);
        QTRY_VERIFY(peer.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);
    }

    void aListenerOfAnotherUserGetsNoLink()
    {
        const QString name = freshName();
        QLocalServer squatter;
        QVERIFY(squatter.listen(name));
        QList<QLocalSocket*> peers;
        connect(&squatter, &QLocalServer::newConnection, this, [&] {
            // Takes every waiting connection, so the size of the list tells how often the start
            // has connected. The sockets belong to the server and go away with it.
            while (QLocalSocket* peer = squatter.nextPendingConnection())
                peers << peer;
        });

        // The name is occupied by a listener that the check rejects. The start must then keep its
        // link for itself: it reports no hand-over and offers the link as its own launch link.
        const auto startup = start({"app", "https://app.fleet.test/launch?token=secret"}, name, &otherUser);
        QVERIFY(!startup.handedOver);
        QVERIFY(startup.links);
        QCOMPARE(complete(startup.links->initialLink()),
                 QUrl(QStringLiteral("https://app.fleet.test/launch?token=secret")));
        // One connection does arrive, so the peer is judged after connecting and before anything
        // is written to it.
        QTRY_COMPARE(peers.size(), 1);
        // Whatever was written arrives before the end of the connection.
        QTRY_VERIFY(peers.first()->state() == QLocalSocket::UnconnectedState);
        QCOMPARE(peers.first()->readAll(), QByteArray());
    }

    void aLaterStartOfAnotherUserIsRefused()
    {
        const QString name = freshName();
        // No one listens under this name yet, so the rejecting check does not hinder this start.
        // It takes effect later, when the listener judges the client that connects.
        const auto first = start({"app"}, name, &otherUser);
        QVERIFY(first.links && first.links->isListening());
        QSignalSpy received(first.links.get(), &DeepLinkSource::linkReceived);
        QLocalSocket peer;
        peer.connectToServer(name);
        QVERIFY(peer.waitForConnected(5000));
        // Refused at once, before anything is read: a write now would only meet a closed socket.
        QTRY_VERIFY(peer.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(received.count(), 0);
    }

    void theDefaultNameLiesInAPrivateFolder_data()
    {
        QTest::addColumn<bool>("runtimeFolderSet");
        QTest::newRow("runtime folder open to others") << true;
        QTest::newRow("no runtime folder") << false;
    }

    void theDefaultNameLiesInAPrivateFolder()
    {
        QFETCH(bool, runtimeFolderSet);
        const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
        // A failed check returns from the function early, and the guard puts the variable back on
        // that path too. Otherwise later tests in this process would run with the changed folder.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", kept); });
        const QString open = m_folder.filePath(QStringLiteral("open-runtime"));
        QVERIFY(QDir().mkpath(open));
        // This is mode 0755: the owner may do everything, while group and others may read and
        // enter. The folder belongs to the right user and still must not be used in this state.
        QVERIFY(QFile::setPermissions(open,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        if (runtimeFolderSet)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
        else
            qunsetenv("XDG_RUNTIME_DIR");

        const QString name = SingleInstanceLinks::defaultServerName();
        QVERIFY(!name.isEmpty());
        // The default name is a full path, so its parent is the folder under test. That folder
        // must already exist once the name has been asked for.
        const QFileInfo folder(QFileInfo(name).path());
        QVERIFY2(folder.isDir(), qPrintable(folder.filePath()));
        QCOMPARE(folder.ownerId(), uint(getuid()));
        // Qt reports the rights of the current user in separate flags beside those of the owner.
        // They are masked out, so that mode 0700 compares equal and a single right for group or
        // others makes the check fail.
        QCOMPARE(folder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void theDefaultNameBelongsToTheBrandAndTheUser()
    {
        // The name is built from the brand, "-links-" and the user, so two brands or two users do
        // not share a listener.
        QCOMPARE(SingleInstanceLinks::serverNameFor(QStringLiteral("dorvika"), QStringLiteral("1000")),
                 QStringLiteral("dorvika-links-1000"));
        QVERIFY(SingleInstanceLinks::defaultServerName().endsWith(QStringLiteral("vantorel-links-")
                                                                  + QString::number(getuid())));
    }
};

REGISTER_PLATFORM_TEST(TestDeepLinks)

#include "test_deep_links.moc"
