#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <functional>
#include <vector>

namespace vantorel {

class RouteStack;

/// One entry of the route stack: a screen, a modal dialog or a modal bottom sheet, with the
/// view to show, its initial properties, the guards that may refuse its pop and its result.
class Route : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routes are made by RouteStack")
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool modal READ isModal CONSTANT)
    Q_PROPERTY(QColor barrierColour READ barrierColour CONSTANT)
    Q_PROPERTY(bool popAllowed READ popAllowed WRITE setPopAllowed NOTIFY popAllowedChanged)
    Q_PROPERTY(bool finished READ isFinished NOTIFY finished)
    Q_PROPERTY(QQuickItem* frame READ frame NOTIFY frameChanged)
    Q_PROPERTY(QQuickItem* content READ content NOTIFY contentChanged)

public:
    enum class Kind {
        Page,
        Dialog,
        Sheet
    };
    Q_ENUM(Kind)

    /// A guard answers whether the route may be popped now; it may ask the user first.
    using PopGuard = std::function<QCoro::Task<bool>()>;

    Route(Kind kind, QString name, QQmlComponent* component, QVariantMap properties = {}, QObject* parent = nullptr);
    Route(Kind kind, QString name, QUrl source, QVariantMap properties = {}, QObject* parent = nullptr);
    ~Route() override;

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    /// Dialogs and sheets show the route below them behind a barrier.
    bool isModal() const { return m_kind != Kind::Page; }
    QColor barrierColour() const;

    QQmlComponent* component() const { return m_component; }
    QUrl source() const { return m_source; }
    QVariantMap properties() const { return m_properties; }

    /// While false, a pop through maybePop is refused and popRefused() is emitted, so the
    /// screen can ask the user ("Discard your changes?") and pop itself.
    bool popAllowed() const { return m_popAllowed; }
    void setPopAllowed(bool allowed);

    /// Adds a guard; it lives until removed or until `owner` is destroyed. Returns its id.
    int addPopGuard(QObject* owner, PopGuard guard);
    void removePopGuard(int id);
    /// Runs the guards in the order they were added; false as soon as one refuses.
    QCoro::Task<bool> consultPopGuards();

    bool isFinished() const { return m_finished; }
    QVariant resultValue() const { return m_result; }
    /// The value the route was popped with; null when it was removed or replaced.
    QCoro::Task<QVariant> result();

    /// The view that shows the route (set by the navigator view) and the content it made.
    QQuickItem* frame() const { return m_frame; }
    QQuickItem* content() const { return m_content; }
    void attachView(QQuickItem* frame, QQuickItem* content);

    /// The stack that holds the route, while it does.
    RouteStack* stack() const;

    /// Pops this route with a result when it is the top of its stack.
    Q_INVOKABLE bool pop(const QVariant& result = {});

signals:
    void popAllowedChanged();
    void popRefused();
    void finished(const QVariant& result);
    void frameChanged();
    void contentChanged();

private:
    friend class RouteStack;
    void finish(const QVariant& result);

    // Resumed straight from finish(), even when the route finishes because it is destroyed.
    struct ResultAwaiter
    {
        Route* route;
        QVariant value;
        bool await_ready() const noexcept { return route->m_finished; }
        void await_suspend(std::coroutine_handle<> handle) { route->m_waiters.push_back({handle, &value}); }
        QVariant await_resume() const { return value; }
    };
    struct Waiter
    {
        std::coroutine_handle<> handle;
        QVariant* slot;
    };
    std::vector<Waiter> m_waiters;

    struct Guard
    {
        int id;
        QPointer<QObject> owner;
        bool hadOwner;
        PopGuard guard;
    };

    Kind m_kind;
    QString m_name;
    QPointer<QQmlComponent> m_component;
    QUrl m_source;
    QVariantMap m_properties;
    bool m_popAllowed = true;
    std::vector<Guard> m_guards;
    int m_nextGuardId = 1;
    bool m_finished = false;
    QVariant m_result;
    QPointer<QQuickItem> m_frame;
    QPointer<QQuickItem> m_content;
    QPointer<RouteStack> m_stack;
};

} // namespace vantorel
