#pragma once

#include "engine/binary_messenger.h"
#include "engine/encodable_value.h"
#include "engine/engine_export.h"
#include "engine/standard_method_codec.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel::engine {

/// The serving side's answer to one method call: success, error or not implemented,
/// exactly once. One left unanswered answers "not implemented" when it goes away.
class VANTOREL_ENGINE_EXPORT MethodResult
{
public:
    explicit MethodResult(BinaryReply reply);
    ~MethodResult();
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    // A second answer is a programming error (std::logic_error).
    void success(const EncodableValue& result = {});
    void error(const QString& code, const std::optional<QString>& message = std::nullopt,
               const EncodableValue& details = {});
    void notImplemented();

    bool isAnswered() const { return m_answered; }

private:
    void answer(const QByteArray& reply);

    BinaryReply m_reply;
    bool m_answered = false;
};

/// Serves calls on a channel. It may keep the result and answer later. A thrown
/// PlatformException becomes that error reply, any other exception an "error" reply with
/// its sentence.
using MethodCallHandler = std::function<void(const MethodCall& call, std::shared_ptr<MethodResult> result)>;

/// A named channel of method calls over a binary messenger.
class VANTOREL_ENGINE_EXPORT MethodChannel
{
public:
    /// On the process-wide default messenger, looked up at each use.
    explicit MethodChannel(QString name);
    /// On `messenger`; with nullptr every call fails as not implemented.
    MethodChannel(QString name, BinaryMessenger* messenger);

    const QString& name() const { return m_name; }

    /// The method's result. Throws PlatformException on an error reply,
    /// MissingPluginException when nobody serves the channel or the method, and
    /// MessageCodecException on a reply that is not in the format.
    QCoro::Task<EncodableValue> invokeMethod(const QString& method, const EncodableValue& arguments = {}) const;
    /// The same for a call already encoded by StandardMethodCodec::encodeMethodCall, so that
    /// a large payload can be encoded off the UI thread; `method` names it in errors.
    QCoro::Task<EncodableValue> invokeEncodedMethod(const QString& method, QByteArray encodedCall) const;

    /// Serves the channel; an empty handler stops serving it. Without a messenger there
    /// is nobody to call, and nothing happens.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    BinaryMessenger* messenger() const;

    QString m_name;
    BinaryMessenger* m_messenger = nullptr;
    bool m_usesDefault = false;
};

} // namespace vantorel::engine
