#include "engine/method_channel.h"

#include "engine/channel_exceptions.h"

#include <QLoggingCategory>

#include <coroutine>
#include <exception>
#include <stdexcept>

namespace vantorel::engine {

namespace {

Q_LOGGING_CATEGORY(lcChannel, "vantorel.engine.channel")

// Suspends the caller until the messenger answers. The state is shared with the reply
// callback, so a caller whose coroutine is destroyed while waiting is not resumed.
class ReplyAwaiter
{
public:
    ReplyAwaiter(BinaryMessenger* messenger, QString channel, QByteArray message)
        : m_messenger(messenger)
        , m_channel(std::move(channel))
        , m_message(std::move(message))
        , m_state(std::make_shared<State>())
    { }

    ~ReplyAwaiter()
    {
        if (m_suspended)
            m_state->waiting = nullptr;
    }

    bool await_ready() const { return false; }

    bool await_suspend(std::coroutine_handle<> caller)
    {
        m_messenger->send(m_channel, m_message, [state = m_state](const QByteArray& reply) {
            if (state->answered)
                return;
            state->answered = true;
            state->reply = reply;
            if (const auto waiting = std::exchange(state->waiting, nullptr))
                waiting.resume();
        });
        // A messenger that answered inside send(): carry on without suspending.
        if (m_state->answered)
            return false;
        m_state->waiting = caller;
        m_suspended = true;
        return true;
    }

    QByteArray await_resume() const { return m_state->reply; }

private:
    struct State
    {
        std::coroutine_handle<> waiting;
        QByteArray reply;
        bool answered = false;
    };

    BinaryMessenger* m_messenger;
    QString m_channel;
    QByteArray m_message;
    std::shared_ptr<State> m_state;
    bool m_suspended = false;
};

// Everything by value: the channel object may be gone by the time the reply comes. The
// arguments, when given, are encoded here so that a failure to encode reaches the awaiter.
QCoro::Task<EncodableValue> invokeOn(BinaryMessenger* messenger, QString channel, QString method,
                                     std::optional<EncodableValue> arguments, QByteArray message)
{
    if (!messenger)
        throw MissingPluginException(channel, method);
    if (arguments)
        message = StandardMethodCodec::encodeMethodCall(MethodCall{method, std::move(*arguments)});
    const QByteArray reply = co_await ReplyAwaiter(messenger, channel, std::move(message));
    if (reply.isEmpty())
        throw MissingPluginException(channel, method);
    co_return StandardMethodCodec::decodeEnvelope(reply);
}

} // namespace

MethodResult::MethodResult(BinaryReply reply)
    : m_reply(std::move(reply))
{ }

MethodResult::~MethodResult()
{
    if (m_answered)
        return;
    try {
        answer({});
    } catch (...) {
        // A destructor must not throw; the messenger logs failed replies itself.
    }
}

void MethodResult::answer(const QByteArray& reply)
{
    if (m_answered)
        throw std::logic_error("A method call was answered twice.");
    m_answered = true;
    if (m_reply)
        std::exchange(m_reply, {})(reply);
}

void MethodResult::success(const EncodableValue& result)
{
    if (m_answered)
        throw std::logic_error("A method call was answered twice.");
    answer(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const QString& code, const std::optional<QString>& message, const EncodableValue& details)
{
    if (m_answered)
        throw std::logic_error("A method call was answered twice.");
    answer(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented()
{
    answer({});
}

MethodChannel::MethodChannel(QString name)
    : m_name(std::move(name))
    , m_usesDefault(true)
{
    if (m_name.isEmpty())
        throw std::invalid_argument("A channel needs a name.");
}

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger)
    : m_name(std::move(name))
    , m_messenger(messenger)
{
    if (m_name.isEmpty())
        throw std::invalid_argument("A channel needs a name.");
}

BinaryMessenger* MethodChannel::messenger() const
{
    return m_usesDefault ? defaultMessenger() : m_messenger;
}

QCoro::Task<EncodableValue> MethodChannel::invokeMethod(const QString& method, const EncodableValue& arguments) const
{
    return invokeOn(messenger(), m_name, method, arguments, {});
}

QCoro::Task<EncodableValue> MethodChannel::invokeEncodedMethod(const QString& method, QByteArray encodedCall) const
{
    return invokeOn(messenger(), m_name, method, std::nullopt, std::move(encodedCall));
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    BinaryMessenger* target = messenger();
    if (!target)
        return;
    if (!handler) {
        target->setMessageHandler(m_name, {});
        return;
    }
    target->setMessageHandler(
        m_name, [channel = m_name, handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            const auto result = std::make_shared<MethodResult>(std::move(reply));
            MethodCall call;
            try {
                call = StandardMethodCodec::decodeMethodCall(message);
            } catch (const MessageCodecException& malformed) {
                result->error(QStringLiteral("invalid_message"), QString::fromStdString(malformed.what()));
                return;
            }
            try {
                handler(call, result);
            } catch (const PlatformException& failure) {
                if (!result->isAnswered())
                    result->error(failure.code(), failure.message(), failure.details());
                else
                    qCWarning(lcChannel, "[VN-CHANNEL] %s.%s threw after answering: %s", qPrintable(channel),
                              qPrintable(call.method), failure.what());
            } catch (const std::exception& failure) {
                if (!result->isAnswered())
                    result->error(QStringLiteral("error"), QString::fromStdString(failure.what()));
                else
                    qCWarning(lcChannel, "[VN-CHANNEL] %s.%s threw after answering: %s", qPrintable(channel),
                              qPrintable(call.method), failure.what());
            } catch (...) {
                if (!result->isAnswered())
                    result->error(QStringLiteral("error"), QStringLiteral("The request failed."));
            }
        });
}

} // namespace vantorel::engine
