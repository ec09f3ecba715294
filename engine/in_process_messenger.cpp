#include "engine/in_process_messenger.h"

#include <QHash>
#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <stdexcept>

namespace vantorel::engine {

namespace {

Q_LOGGING_CATEGORY(lcMessenger, "vantorel.engine.messenger")

void post(QObject* context, std::function<void()> work)
{
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// No exception may cross the event loop.
template <typename Work>
void guarded(const QString& channel, const char* stage, Work&& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        qCWarning(lcMessenger, "[VN-CHANNEL] %s on %s threw: %s", stage, qPrintable(channel), error.what());
    } catch (...) {
        qCWarning(lcMessenger, "[VN-CHANNEL] %s on %s threw", stage, qPrintable(channel));
    }
}

// Answers a delivered message at most once, and with an empty reply when the handler
// lets go of it unanswered, so a caller never waits for ever.
class ReplyGuard
{
public:
    ReplyGuard(QObject* context, QString channel, BinaryReply reply)
        : m_context(context)
        , m_channel(std::move(channel))
        , m_reply(std::move(reply))
    { }
    ReplyGuard(const ReplyGuard&) = delete;
    ReplyGuard& operator=(const ReplyGuard&) = delete;

    ~ReplyGuard()
    {
        if (!m_answered)
            answer({});
    }

    void answer(const QByteArray& bytes)
    {
        if (m_answered) {
            qCWarning(lcMessenger, "[VN-CHANNEL] a message on %s was answered twice; the second answer is dropped",
                      qPrintable(m_channel));
            return;
        }
        m_answered = true;
        if (!m_reply || !m_context)
            return;
        post(m_context, [channel = m_channel, reply = std::move(m_reply), bytes] {
            guarded(channel, "the reply", [&] { reply(bytes); });
        });
    }

private:
    QPointer<QObject> m_context;
    QString m_channel;
    BinaryReply m_reply;
    bool m_answered = false;
};

} // namespace

class InProcessMessenger::End final : public BinaryMessenger
{
public:
    explicit End(QObject* context)
        : m_context(context)
    { }

    void connectTo(End* peer) { m_peer = peer; }

    void send(const QString& channel, const QByteArray& message, BinaryReply reply) override
    {
        if (channel.isEmpty())
            throw std::invalid_argument("A channel needs a name.");
        End* peer = m_peer;
        post(m_context, [peer, channel, message, reply = std::move(reply)]() mutable {
            peer->deliver(channel, message, std::move(reply));
        });
    }

    void setMessageHandler(const QString& channel, BinaryMessageHandler handler) override
    {
        if (channel.isEmpty())
            throw std::invalid_argument("A channel needs a name.");
        if (handler)
            m_handlers.insert(channel, std::move(handler));
        else
            m_handlers.remove(channel);
    }

private:
    void deliver(const QString& channel, const QByteArray& message, BinaryReply reply)
    {
        auto guard = std::make_shared<ReplyGuard>(m_context, channel, std::move(reply));
        // A copy: the handler may replace or clear itself while it runs.
        const BinaryMessageHandler handler = m_handlers.value(channel);
        if (!handler)
            return; // the guard answers empty
        guarded(channel, "the handler",
                [&] { handler(message, [guard](const QByteArray& bytes) { guard->answer(bytes); }); });
    }

    QObject* m_context;
    End* m_peer = nullptr;
    QHash<QString, BinaryMessageHandler> m_handlers;
};

InProcessMessenger::InProcessMessenger(QObject* parent)
    : QObject(parent)
    , m_hostEnd(std::make_unique<End>(this))
    , m_appEnd(std::make_unique<End>(this))
{
    m_hostEnd->connectTo(m_appEnd.get());
    m_appEnd->connectTo(m_hostEnd.get());
}

InProcessMessenger::~InProcessMessenger()
{
    if (defaultMessenger() == m_hostEnd.get() || defaultMessenger() == m_appEnd.get())
        setDefaultMessenger(nullptr);
}

BinaryMessenger& InProcessMessenger::hostEnd()
{
    return *m_hostEnd;
}

BinaryMessenger& InProcessMessenger::appEnd()
{
    return *m_appEnd;
}

} // namespace vantorel::engine
