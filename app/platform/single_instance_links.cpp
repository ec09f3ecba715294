#include "platform/single_instance_links.h"

#include "branding/brand.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "platform/timed_wait.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <QCoro/QCoroSignal>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vantorel {

namespace {

const QByteArray acknowledgement = QByteArrayLiteral("ok\n");

QString currentUserId()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

// Only a process of the same user may hand links over; the socket's file mode says so too,
// this checks the peer itself.
bool peerIsSameUser(QLocalSocket* socket)
{
#ifdef Q_OS_LINUX
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    const int descriptor = static_cast<int>(socket->socketDescriptor());
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

QUrl linkFrom(const QString& text)
{
    const QUrl link(text, QUrl::StrictMode);
    if (!link.isValid() || link.isRelative() || link.scheme().size() < 2)
        return {};
    // "scheme:" alone names nothing.
    if (link.toString(QUrl::RemoveScheme).isEmpty())
        return {};
    return link;
}

} // namespace

/// One later start talking to the running instance: lines of links, an empty line, then
/// our acknowledgement.
class SingleInstanceLinks::Connection : public QObject
{
public:
    Connection(QLocalSocket* socket, SingleInstanceLinks* owner, Clock& clock)
        : QObject(owner)
        , socket_(socket)
        , owner_(owner)
        , timer_(clock.createTimer(this))
    {
        socket_->setParent(this);
        connect(socket_, &QLocalSocket::readyRead, this, &Connection::read);
        connect(socket_, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        timer_->setSingleShot(true);
        connect(timer_, &Timer::timeout, this, [this] {
            vnLog(u"[VN-LINK]", u"a later start did not finish handing over its links");
            drop();
        });
        timer_->start(handOverTimeout);
        read();
    }

private:
    void read()
    {
        if (done_)
            return;
        buffer_ += socket_->readAll();
        if (buffer_.size() > maxHandOverBytes) {
            vnLog(u"[VN-LINK]", u"a later start handed over too much; ignored");
            drop();
            return;
        }
        const qsizetype end = buffer_.indexOf("\n\n");
        if (end < 0 && !buffer_.startsWith('\n'))
            return;
        done_ = true;
        timer_->stop();
        const QByteArray body = buffer_.startsWith('\n') ? QByteArray() : buffer_.left(end);
        QList<QUrl> links;
        for (const QByteArray& line : body.split('\n')) {
            if (links.size() >= maxLinksPerHandOver)
                break;
            const QUrl link = linkFrom(QString::fromUtf8(line));
            if (!link.isEmpty())
                links << link;
        }
        socket_->write(acknowledgement);
        socket_->flush();
        socket_->disconnectFromServer();
        if (owner_)
            owner_->deliver(links);
    }

    void drop()
    {
        done_ = true;
        socket_->abort();
        deleteLater();
    }

    QLocalSocket* socket_;
    QPointer<SingleInstanceLinks> owner_;
    Timer* timer_;
    QByteArray buffer_;
    bool done_ = false;
};

QString SingleInstanceLinks::serverNameFor(const QString& brandKey, const QString& userId)
{
    return brandKey + QStringLiteral("-links-") + userId;
}

QString SingleInstanceLinks::defaultServerName()
{
    const QString name = serverNameFor(Brand::current().key(), currentUserId());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return QDir(runtime).filePath(name);
    return name;
}

QList<QUrl> SingleInstanceLinks::linksIn(const QStringList& arguments)
{
    QList<QUrl> links;
    for (const QString& argument : arguments) {
        const QUrl link = linkFrom(argument);
        if (!link.isEmpty())
            links << link;
    }
    return links;
}

QCoro::Task<SingleInstanceLinks::Startup> SingleInstanceLinks::start(QStringList arguments, QString serverName,
                                                                     Clock& clock)
{
    const QList<QUrl> links = linksIn(arguments);

    QLocalSocket socket;
    {
        TimedWait connected(clock, handOverTimeout);
        QObject::connect(&socket, &QLocalSocket::connected, &connected, &TimedWait::succeed);
        QObject::connect(&socket, &QLocalSocket::errorOccurred, &connected, &TimedWait::fail);
        socket.connectToServer(serverName);
        if (socket.state() == QLocalSocket::ConnectedState)
            connected.succeed();
        else if (socket.state() == QLocalSocket::UnconnectedState)
            connected.fail();
        if (co_await connected.result()) {
            QByteArray message;
            for (const QUrl& link : links)
                message += link.toString(QUrl::FullyEncoded).toUtf8() + '\n';
            message += '\n';
            TimedWait answered(clock, handOverTimeout);
            QByteArray reply;
            QObject::connect(&socket, &QLocalSocket::readyRead, &answered, [&] {
                reply += socket.readAll();
                if (reply.contains(acknowledgement))
                    answered.succeed();
            });
            QObject::connect(&socket, &QLocalSocket::disconnected, &answered, [&] {
                if (reply.contains(acknowledgement))
                    answered.succeed();
                else
                    answered.fail();
            });
            socket.write(message);
            socket.flush();
            if (!co_await answered.result())
                vnLog(u"[VN-LINK]", u"the running instance did not confirm the hand-over");
            socket.abort();
            co_return Startup{true, nullptr};
        }
    }
    socket.abort();

    std::optional<QUrl> launchLink;
    if (!links.isEmpty())
        launchLink = links.first();
    std::unique_ptr<SingleInstanceLinks> instance(new SingleInstanceLinks(launchLink, serverName, clock));
    if (!instance->listen())
        vnLog(u"[VN-LINK]", u"could not take the single-instance socket; later starts cannot hand links over");
    co_return Startup{false, std::move(instance)};
}

SingleInstanceLinks::SingleInstanceLinks(std::optional<QUrl> launchLink, QString serverName, Clock& clock)
    : launchLink_(std::move(launchLink))
    , serverName_(std::move(serverName))
    , clock_(clock)
{
}

SingleInstanceLinks::~SingleInstanceLinks() = default;

bool SingleInstanceLinks::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstanceLinks::accept);
    if (server_->listen(serverName_))
        return true;
    // Nobody answered on the name, so what is left of it is a socket of a process that died.
    if (server_->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(serverName_);
        if (server_->listen(serverName_))
            return true;
    }
    return false;
}

bool SingleInstanceLinks::isListening() const
{
    return server_ && server_->isListening();
}

void SingleInstanceLinks::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsSameUser(socket)) {
            vnLog(u"[VN-LINK]", u"refused a hand-over from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new Connection(socket, this, clock_);
    }
}

void SingleInstanceLinks::deliver(const QList<QUrl>& links)
{
    for (const QUrl& link : links) {
        vnLog(u"[VN-LINK]", QStringLiteral("link from a later start: %1").arg(redactUrlForLog(link)));
        emit linkReceived(link);
    }
}

QCoro::Task<std::optional<QUrl>> SingleInstanceLinks::initialLink()
{
    if (launchLinkTaken_)
        co_return std::nullopt;
    launchLinkTaken_ = true;
    co_return launchLink_;
}

} // namespace vantorel
