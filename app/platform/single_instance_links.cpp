/*
 * Makes one process the receiver of links for a socket name. start() first connects as a client:
 * if a listener of the same user answers, it sends its links, waits for the acknowledgement and
 * reports handedOver; otherwise it builds the instance and listens on that name. From then on
 * accept() wraps each vetted peer in a Connection, which collects bytes until hand_over::read()
 * yields links, acknowledges them and passes them to deliver(), which emits linkReceived. The
 * process's own launch link goes another way and waits in m_launchLink for initialLink().
 */
#include "platform/single_instance_links.h"

#include "branding/brand.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/one_shot.h"
#include "core/private_files.h"
#include "platform/hand_over_message.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vantorel {

namespace {

// Both ends depend on these bytes: Connection::read() writes them and start() searches its reply
// for them.
const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

QString currentUserId()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

} // namespace

/// One later start talking to the running instance: lines of links, an empty line, then
/// our acknowledgement.
class SingleInstanceLinks::Connection : public QObject
{
public:
    // A child of the owner that ends itself through deleteLater(), on disconnect or in drop(), so
    // accept() keeps no pointer to it.
    Connection(QLocalSocket* socket, SingleInstanceLinks* owner, Clock& clock)
        : QObject(owner)
        , m_socket(socket)
        , m_owner(owner)
        , m_timer(clock.createTimer(this))
    {
        m_socket->setParent(this);
        connect(m_socket, &QLocalSocket::readyRead, this, &Connection::read);
        connect(m_socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        m_timer->setSingleShot(true);
        connect(m_timer, &Timer::timeout, this, [this] {
            vnLog(u"[VN-LINK]", u"a later start did not finish handing over its links");
            drop();
        });
        // Started once and not restarted by read(), so a peer that sends byte by byte still has
        // 3000 ms in all.
        m_timer->start(handOverTimeout);
        // Bytes may have arrived before readyRead was connected, and no further signal would
        // announce them.
        read();
    }

private:
    void read()
    {
        // Deletion is deferred, so readyRead can still fire after an answer or a drop; without
        // this check one hand-over could be delivered twice.
        if (m_done)
            return;
        m_buffer += m_socket->readAll();
        // Checked before parsing: 65536 bytes still pass, 65537 end the connection.
        if (m_buffer.size() > maxHandOverBytes) {
            vnLog(u"[VN-LINK]", u"a later start handed over too much; ignored");
            drop();
            return;
        }
        const std::optional<QList<QUrl>> links = hand_over::read(m_buffer);
        // Nothing to deliver yet: the buffer stays and is parsed again from its start when more
        // bytes come, until the timer or the size limit ends it.
        if (!links)
            return;
        m_done = true;
        m_timer->stop();
        // The acknowledgement leaves before the links are delivered, so the later start need not
        // wait for whatever the receivers of linkReceived do.
        m_socket->write(acknowledgement);
        m_socket->flush();
        // Unlike abort(), this lets pending bytes go out first. If disconnected fires within the
        // call, deleteLater() only schedules the deletion, so the members stay usable below.
        m_socket->disconnectFromServer();
        if (m_owner)
            m_owner->deliver(*links);
    }

    void drop()
    {
        m_done = true;
        m_socket->abort();
        // The abort may already have scheduled this through disconnected, and a second call does
        // no harm; it is needed when the socket was no longer connected and emits nothing.
        deleteLater();
    }

    QLocalSocket* m_socket;
    QPointer<SingleInstanceLinks> m_owner;
    Timer* m_timer;
    QByteArray m_buffer;
    bool m_done = false;
};

// The socket's file mode keeps other users out too; this checks the peer itself.
bool SingleInstanceLinks::peerIsSameUser(qintptr descriptor)
{
#ifdef Q_OS_LINUX
    struct ucred credentials
    { };
    socklen_t length = sizeof(credentials);
    // The kernel supplies these credentials, not the peer. A negative descriptor or a failed query
    // counts as a different user.
    if (descriptor < 0
        || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(descriptor);
    return true;
#endif
}

QString SingleInstanceLinks::serverNameFor(const QString& brandKey, const QString& userId)
{
    // Brand key "acme" and user "1000" give "acme-links-1000".
    return brandKey + QStringLiteral("-links-") + userId;
}

QString SingleInstanceLinks::defaultServerName()
{
    const QString name = serverNameFor(Brand::current().key(), currentUserId());
    // Never a shared folder: whoever binds the name there would receive the launch links.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // If the fallback fails too, the result is an empty name, with which start() neither connects
    // nor listens and the process runs on its own.
    if (folder.isEmpty()) {
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        if (data.isEmpty())
            return {};
        folder = QDir(data).filePath(QStringLiteral("run"));
        if (!private_files::ensureFolder(folder))
            return {};
    }
    return QDir(folder).filePath(name);
}

QList<QUrl> SingleInstanceLinks::linksIn(const QStringList& arguments)
{
    QList<QUrl> links;
    for (const QString& argument : arguments) {
        const QUrl link = hand_over::linkFrom(argument);
        if (!link.isEmpty())
            links << link;
    }
    return links;
}

QCoro::Task<SingleInstanceLinks::Startup> SingleInstanceLinks::start(QStringList arguments, QString serverName,
                                                                     Clock& clock, PeerCheck samePeer)
{
    const QList<QUrl> links = linksIn(arguments);

    QLocalSocket socket;
    if (!serverName.isEmpty()) {
        OneShot<bool> connected;
        // The first of three outcomes decides: the connected signal, an error, or false after 3000
        // ms. The lambdas hold copies of the one-shot that share its state.
        connected.expireAfter(clock, handOverTimeout, false);
        QObject::connect(&socket, &QLocalSocket::connected, &socket, [connected] { connected.set(true); });
        QObject::connect(&socket, &QLocalSocket::errorOccurred, &socket, [connected] { connected.set(false); });
        socket.connectToServer(serverName);
        // A local connection can be settled by the time connectToServer() returns, so the state is
        // used directly; while it is still connecting, the signals or the time-out decide.
        if (socket.state() == QLocalSocket::ConnectedState)
            connected.set(true);
        else if (socket.state() == QLocalSocket::UnconnectedState)
            connected.set(false);
        const bool reached = co_await connected;
        if (reached && !samePeer(socket.socketDescriptor())) {
            vnLog(u"[VN-LINK]", u"the single-instance socket belongs to another user; nothing handed over");
        } else if (reached) {
            // Sent even when there are no links, so a plain second start also ends as handed over.
            const QByteArray message = hand_over::message(links);
            OneShot<bool> answered;
            answered.expireAfter(clock, handOverTimeout, false);
            // Shared by value: the socket, and so these connections, outlive this block.
            auto reply = std::make_shared<QByteArray>();
            // The answer may come in pieces, such as "o" and then "k\n"; searching the collected
            // bytes finds it either way.
            QObject::connect(&socket, &QLocalSocket::readyRead, &socket, [&socket, answered, reply] {
                *reply += socket.readAll();
                if (reply->contains(acknowledgement))
                    answered.set(true);
            });
            // A listener that hangs up ends the wait early instead of letting it run to the
            // time-out.
            QObject::connect(&socket, &QLocalSocket::disconnected, &socket,
                             [answered, reply] { answered.set(reply->contains(acknowledgement)); });
            socket.write(message);
            socket.flush();
            // A missing confirmation is only logged: the result still says handedOver, so a slow
            // instance does not lead to a second one.
            if (!co_await answered)
                vnLog(u"[VN-LINK]", u"the running instance did not confirm the hand-over");
            socket.abort();
            co_return Startup{true, nullptr};
        }
    }
    // Ends the failed or refused attempt before this process tries to listen on the same name.
    socket.abort();

    std::optional<QUrl> launchLink;
    if (!links.isEmpty())
        launchLink = links.first();
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<SingleInstanceLinks> instance(
        new SingleInstanceLinks(launchLink, serverName, clock, std::move(samePeer)));
    // Not fatal: the instance is returned all the same and still gives out its launch link, with
    // isListening() false.
    if (serverName.isEmpty() || !instance->listen())
        vnLog(u"[VN-LINK]", u"could not take the single-instance socket; later starts cannot hand links over");
    co_return Startup{false, std::move(instance)};
}

SingleInstanceLinks::SingleInstanceLinks(std::optional<QUrl> launchLink, QString serverName, Clock& clock,
                                         PeerCheck samePeer)
    : m_launchLink(std::move(launchLink))
    , m_serverName(std::move(serverName))
    , m_clock(clock)
    , m_samePeer(std::move(samePeer))
{ }

SingleInstanceLinks::~SingleInstanceLinks() = default;

bool SingleInstanceLinks::listen()
{
    m_server = new QLocalServer(this);
    // Has to be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceLinks::accept);
    if (m_server->listen(m_serverName))
        return true;
    // Nobody answered on the name, so what is left of it is a socket of a process that died.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_serverName);
        if (m_server->listen(m_serverName))
            return true;
    }
    return false;
}

bool SingleInstanceLinks::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstanceLinks::accept()
{
    // Takes every pending socket, since several may be queued by the time this slot runs.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Vetted before a Connection exists, so nothing a refused peer sent is read.
        if (!m_samePeer(socket->socketDescriptor())) {
            vnLog(u"[VN-LINK]", u"refused a hand-over from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(socket, this, m_clock);
    }
}

void SingleInstanceLinks::deliver(const QList<QUrl>& links)
{
    for (const QUrl& link : links) {
        // The log gets the redacted form, the signal the full link.
        vnLog(u"[VN-LINK]", QStringLiteral("link from a later start: %1").arg(redactUrlForLog(link)));
        emit linkReceived(link);
    }
}

QCoro::Task<std::optional<QUrl>> SingleInstanceLinks::initialLink()
{
    if (m_launchLinkTaken)
        co_return std::nullopt;
    // The flag is needed because a moved-from optional still counts as holding a value, so
    // m_launchLink alone could not tell that its link was given out.
    m_launchLinkTaken = true;
    co_return std::move(m_launchLink); // handed out once; never read again
}

} // namespace vantorel
