#pragma once

#include "engine/encodable_value.h"
#include "engine/method_channel.h"
#include "webview/webview_tab.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class PostFrameCallbacks;

/// The form of `action` sent on the channel: "id", "label", "symbol", "enabled", "selected",
/// "destructive", then "badge", "group" and "menu" only when present.
engine::EncodableMap toMap(const DuoToolbarAction& action);

/// What a screen inside a toolbar host is told.
struct DuoToolbarScopeValue
{
    bool active = false;
    bool compact = false;

    friend bool operator==(const DuoToolbarScopeValue&, const DuoToolbarScopeValue&) = default;
};

class DuoToolbarCoordinator;

/// Wraps a screen that can describe its toolbar: decides whether the description is live and
/// whether the native toolbar shows it. Nothing registers a host on this platform, so every
/// host stays inactive and its screen draws its own toolbar.
class DuoToolbarHost : public QObject
{
    Q_OBJECT
public:
    struct Inputs
    {
        bool enabled = false;
        bool dark = false;
        QString title;
        QString identity;
        QList<DuoToolbarAction> actions;
    };

    explicit DuoToolbarHost(QObject* parent = nullptr);
    ~DuoToolbarHost() override;

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }
    void setOnAction(std::function<void(const QString&)> onAction) { m_onAction = std::move(onAction); }
    /// The screen's surroundings: whether its animations run and its route is the current one.
    void setSurroundings(bool animationsEnabled, bool routeCurrent);
    /// The host's view is mounted (a coordinator only hands ownership to mounted hosts).
    void setMounted(bool mounted);

    bool live() const { return m_live; }
    bool active() const { return m_active; }
    bool registered() const { return m_coordinator != nullptr; }
    bool mounted() const { return m_mounted; }

    /// The scope a build hands down for a screen of `screenSize`; the builder's `active`
    /// argument is its `active`.
    DuoToolbarScopeValue scopeFor(QSizeF screenSize) const;

    /// Joins `coordinator` (no host does on this platform).
    void registerWith(DuoToolbarCoordinator* coordinator);
    /// Runs a chosen action of the native toolbar.
    void runAction(const QString& identifier) const;

    /// The description published for this host (without the revision).
    engine::EncodableMap snapshot() const;

signals:
    void activeChanged();

private:
    friend class DuoToolbarCoordinator;
    void readVisibility();
    void setActive(bool value);

    Inputs m_inputs;
    std::function<void(const QString&)> m_onAction;
    bool m_animationsEnabled = true;
    bool m_routeCurrent = true;
    bool m_mounted = true;
    bool m_live = false;
    bool m_active = false;
    QPointer<DuoToolbarCoordinator> m_coordinator;
};

/// Publishes the live description of the registered hosts on "vantorel/duo_toolbar", one
/// reconciliation per frame; only the answer to the latest revision can make its owner active.
class DuoToolbarCoordinator : public QObject
{
    Q_OBJECT
public:
    /// `frames` queues the reconciliations; `messenger` carries the channel (the default one
    /// when null).
    DuoToolbarCoordinator(PostFrameCallbacks* frames, engine::BinaryMessenger* messenger = nullptr,
                          QObject* parent = nullptr);
    ~DuoToolbarCoordinator() override;

    static QString channelName() { return QStringLiteral("vantorel/duo_toolbar"); }

    void registerHost(DuoToolbarHost* host);
    void unregister(DuoToolbarHost* host);
    void schedule();

    DuoToolbarHost* owner() const { return m_owner; }
    int revision() const { return m_revision; }
    int generation() const { return m_generation; }
    bool attached() const { return m_attached; }
    bool scheduled() const { return m_scheduled; }

private:
    void reconcile();
    void publish(DuoToolbarHost* host);
    QCoro::Task<> send(int revision, engine::EncodableMap description);
    QCoro::Task<> sendClear(int revision);
    void applyState(const engine::EncodableMap& answer);
    void serveNativeCalls();

    QPointer<PostFrameCallbacks> m_frames;
    engine::MethodChannel m_channel;
    QList<QPointer<DuoToolbarHost>> m_hosts;
    QPointer<DuoToolbarHost> m_owner;
    QPointer<DuoToolbarHost> m_published;
    std::optional<QByteArray> m_lastJson;
    bool m_attached = false;
    bool m_scheduled = false;
    int m_revision = 0;
    int m_sentRevision = -1;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

/// Carries whether the native toolbar is active and compact to the screens inside; found by
/// walking up the item tree. Without one, both are false.
class DuoToolbarScope : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY scopeChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY scopeChanged)
public:
    explicit DuoToolbarScope(QQuickItem* parent = nullptr);

    bool active() const { return m_value.active; }
    bool compact() const { return m_value.compact; }
    void setActive(bool active);
    void setCompact(bool compact);
    /// Notifies only when the value changed.
    void setValue(DuoToolbarScopeValue value);

    static DuoToolbarScope* nearest(const QQuickItem* item);
    static bool isActiveOf(const QQuickItem* item);
    /// True only while the nearest scope is active and compact.
    static bool isCompactOf(const QQuickItem* item);

signals:
    void scopeChanged();

private:
    DuoToolbarScopeValue m_value;
};

} // namespace vantorel
