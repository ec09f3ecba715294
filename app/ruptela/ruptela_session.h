#pragma once

#include "engine/encodable_value.h"
#include "engine/method_channel.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {

enum class RuptelaConnectionState { scanning, connecting, discovering, connected, disconnected, unavailable, error };

/// The state of the Bluetooth link as the bridge reports it.
struct RuptelaSnapshot
{
    RuptelaConnectionState state = RuptelaConnectionState::disconnected;
    std::optional<QString> message;
    std::optional<QString> imei;
    std::optional<QString> manufacturer, model, firmware, bluetoothSoftware, hardware;
    QMap<int, int> outputs;
    QStringList characteristics;
    std::optional<QDateTime> observedAt;

    /// Reads the bridge's state map; throws std::runtime_error("Invalid Bluetooth state.") or
    /// ("Invalid Bluetooth observation time.") on a map it cannot read.
    static RuptelaSnapshot fromNative(const engine::EncodableMap& map);
    RuptelaSnapshot disconnected(std::optional<QString> message = std::nullopt) const;
};

/// The asset whose tracker the link connects to.
struct RuptelaTarget
{
    QString ownerKey;
    QString assetId;
    QString assetName;
    QString imei;
    bool canRead = false;
    bool canControl = false;

    bool valid() const;
};

/// An access check that failed, with its sentence for the person.
class RuptelaAccessException : public std::runtime_error
{
public:
    explicit RuptelaAccessException(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

/// The bridge's two calls.
class RuptelaTransport
{
public:
    virtual ~RuptelaTransport() = default;
    virtual QCoro::Task<> disconnect(QString sessionId) = 0;
    virtual QCoro::Task<engine::EncodableValue> getState() = 0;
};

/// The calls on "vantorel/ruptela_ble"; a host that does not serve it fails each as not implemented.
class NativeRuptelaTransport : public RuptelaTransport
{
public:
    explicit NativeRuptelaTransport(engine::BinaryMessenger* messenger = nullptr);
    QCoro::Task<> disconnect(QString sessionId) override;
    QCoro::Task<engine::EncodableValue> getState() override;

private:
    engine::MethodChannel m_channel;
};

/// The app's one Bluetooth tracker link: the selected target, the native session and the last
/// state, with the banner's texts. Stale answers are dropped by three counters (generation,
/// access checks, states received).
class RuptelaSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the app root.")
    Q_PROPERTY(bool bannerVisible READ bannerVisible NOTIFY changed)
    Q_PROPERTY(QString assetName READ assetName NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(bool connected READ isConnected NOTIFY changed)

public:
    using AccessValidator = std::function<QCoro::Task<RuptelaTarget>(RuptelaTarget)>;

    explicit RuptelaSession(std::unique_ptr<RuptelaTransport> transport, QObject* parent = nullptr);
    ~RuptelaSession() override;

    const RuptelaSnapshot& snapshot() const { return m_snapshot; }
    const std::optional<RuptelaTarget>& target() const { return m_target; }
    const std::optional<QString>& sessionId() const { return m_sessionId; }

    void setOwner(std::optional<QString> owner);
    /// Follows an open native session for `target`; the selection flow that opens one calls it.
    void follow(RuptelaTarget target, QString sessionId, AccessValidator validator);
    QCoro::Task<> synchronize();
    void invalidateAccess(const QString& message);
    void dispose();
    /// A state the bridge pushed or answered.
    void receive(const engine::EncodableValue& state);

    bool bannerVisible() const { return m_target.has_value(); }
    QString assetName() const { return m_target ? m_target->assetName : QString(); }
    QString stateText() const;
    bool isConnected() const { return m_snapshot.state == RuptelaConnectionState::connected; }

signals:
    void changed();

private:
    QCoro::Task<bool> validateSelection(bool reportError);
    void loseConnection(const QString& message);
    void queueStop(const QString& sessionId);
    bool current(quint64 generation, const std::optional<QString>& sessionId) const;

    // Native sessions to end, one after another; shared so a stop outlives the session object.
    struct StopQueue
    {
        std::shared_ptr<RuptelaTransport> transport;
        QStringList pending;
        bool running = false;
    };
    static QCoro::Task<> drain(std::shared_ptr<StopQueue> queue);

    std::shared_ptr<RuptelaTransport> m_transport;
    std::shared_ptr<StopQueue> m_stops;
    std::optional<QString> m_owner;
    AccessValidator m_validator;
    std::optional<QString> m_sessionId;
    quint64 m_generation = 0;
    quint64 m_receiveCount = 0;
    quint64 m_validationCount = 0;
    bool m_disposed = false;
    std::optional<RuptelaTarget> m_target;
    quint64 m_targetVersion = 0;
    RuptelaSnapshot m_snapshot;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
