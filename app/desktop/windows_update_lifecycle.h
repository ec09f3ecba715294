#pragma once

#include "core/generation.h"
#include "core/one_shot.h"
#include "engine/method_channel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace vantorel {

class Clock;

/// The app's side of the update channel: screens register checkpoints (may an update be
/// prepared now, and how to get ready for it); when the host asks, every checkpoint is asked
/// in order and prepared one after another within a time limit, and the answer goes back to
/// the host. Publishes whether a preparation is under way and why the last one was refused.
class WindowsUpdateLifecycle : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool preparing READ isPreparing NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)

public:
    using CanPrepare = std::function<bool()>;
    using Prepare = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds timeLimit{10000};
    static const QString channelName;
    static const QString finishWorkMessage;
    static const QString savingFailedMessage;

    /// The process-wide lifecycle, on the system clock and the default messenger.
    static WindowsUpdateLifecycle& instance();
    /// The QML singleton: the process-wide instance.
    static WindowsUpdateLifecycle* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    /// On `clock`; the channel goes over `messenger`, or over the process-wide default
    /// messenger (looked up at each use) when it is null.
    explicit WindowsUpdateLifecycle(Clock& clock, engine::BinaryMessenger* messenger = nullptr,
                                    QObject* parent = nullptr);
    ~WindowsUpdateLifecycle() override;

    /// Serves the host's calls on the channel.
    void initialize();
    /// Stops serving the channel and cancels any preparation.
    void detach();

    /// Adds or replaces the checkpoint of `owner` (in place, keeping its turn).
    void registerCheckpoint(const QObject* owner, QString message, CanPrepare canPrepare, Prepare prepare);
    void unregisterCheckpoint(const QObject* owner);
    bool isRegistered(const QObject* owner) const;

    /// Runs a preparation, or joins the one that is running; true when every checkpoint
    /// agreed and got ready in time. What the host receives for "prepareForUpdate".
    QCoro::Task<bool> prepare();
    /// Ends any preparation; one still running then answers false without changing anything.
    void cancel();

    /// A preparation is under way, or succeeded and was not cancelled.
    bool isPreparing() const { return m_preparing; }
    /// Why the last preparation was refused; cleared when a new one starts.
    std::optional<QString> message() const { return m_message; }
    quint64 generation() const { return m_generation.value(); }

    /// Asks the host whether updates are offered to this installation; no answer, a platform
    /// error and a missing host all count as false.
    QCoro::Task<bool> isAvailable() const;
    /// Asks the host to start an update check; true only when it says it started one.
    QCoro::Task<bool> checkForUpdates() const;

    /// How the keyboard focus is taken away when a preparation starts (the window's focus
    /// item by default).
    void setFocusReleaser(std::function<void()> release) { m_releaseFocus = std::move(release); }

signals:
    /// isPreparing() or message() may have changed.
    void changed();

private:
    struct Checkpoint
    {
        const QObject* owner = nullptr;
        QString message;
        CanPrepare canPrepare;
        Prepare prepare;
    };
    QString messageText() const { return m_message.value_or(QString()); }
    std::optional<QString> readiness(const Generation::Token& generation, quint64 registrations,
                                     const QList<Checkpoint>& checkpoints) const;
    /// What the checkpoints came to, or the time limit, whichever settles first: no refusal
    /// when the app is ready.
    using Race = OneShot<std::optional<QString>>;
    QCoro::Task<> runCheckpoints(Generation::Token generation, Race race);
    QCoro::Task<> answerHost(std::shared_ptr<engine::MethodResult> result);

    Clock& m_clock;
    engine::MethodChannel m_channel;
    std::function<void()> m_releaseFocus;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    QList<Checkpoint> m_checkpoints;
    quint64 m_registrations = 0;
    Generation m_generation;
    bool m_preparing = false;
    std::optional<QString> m_message;
    /// The answer of the running preparation, shared by every caller that joined it.
    std::optional<OneShot<bool>> m_pending;
};

} // namespace vantorel
