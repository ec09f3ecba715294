#pragma once

#include "core/generation.h"
#include "navigation/frame_source.h"
#include "navigation/route.h"

#include <QAbstractListModel>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <vector>

namespace vantorel {

/// Watches the route stack; every screen-level subsystem that must know which route is on
/// top (the current pre-start banner, the update barrier) implements it.
class RouteObserver
{
public:
    virtual ~RouteObserver() = default;
    virtual void didPush(Route* route, Route* previous)
    {
        Q_UNUSED(route)
        Q_UNUSED(previous)
    }
    virtual void didPop(Route* route, Route* previous)
    {
        Q_UNUSED(route)
        Q_UNUSED(previous)
    }
    virtual void didReplace(Route* newRoute, Route* oldRoute)
    {
        Q_UNUSED(newRoute)
        Q_UNUSED(oldRoute)
    }
    virtual void didRemove(Route* route, Route* previous)
    {
        Q_UNUSED(route)
        Q_UNUSED(previous)
    }
};

/// The routes of a stack as a list model, bottom first, for the navigator view.
class RouteListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        RouteRole = Qt::UserRole + 1,
        CoveredRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    friend class RouteStack;
    std::vector<Route*> m_routes;
};

/// The one route stack of the app: every screen, dialog and sheet is a route on it. Pops with
/// a result, replaces and removes; observers hear of every change; pop guards may refuse a
/// pop; callbacks may wait for the next frame.
class RouteStack : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int depth READ depth NOTIFY changed)
    Q_PROPERTY(bool canPop READ canPop NOTIFY changed)
    Q_PROPERTY(vantorel::Route* top READ top NOTIFY changed)
    Q_PROPERTY(bool modalOpen READ modalOpen NOTIFY changed)
    Q_PROPERTY(QAbstractItemModel* model READ model CONSTANT)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit RouteStack(QObject* parent = nullptr);
    ~RouteStack() override;

    int depth() const { return static_cast<int>(m_model->m_routes.size()); }
    bool canPop() const { return depth() > 1; }
    Route* top() const { return m_model->m_routes.empty() ? nullptr : m_model->m_routes.back(); }
    Route* at(int index) const;
    /// The route right below `route`, or nullptr.
    Route* below(const Route* route) const;
    int indexOf(const Route* route) const;
    /// True while a dialog or sheet is on the stack.
    bool modalOpen() const;
    QAbstractItemModel* model() const { return m_model; }

    /// The window whose frames the after-frame callbacks follow (when no source is injected).
    QQuickWindow* window() const;
    void setWindow(QQuickWindow* window);
    /// Replaces the frame source (not owned), e.g. a hand-driven one in tests.
    void setFrameSource(FrameSource* source);

    void addObserver(RouteObserver* observer);
    void removeObserver(RouteObserver* observer);

    /// Puts `route` on top; the stack takes ownership.
    Route* push(Route* route);
    /// Pops the top route with `result`, unless it is the only one. Guards are not asked.
    bool pop(const QVariant& result = {});
    /// Asks the top route's guards, then pops it; false when refused, when the stack has one
    /// route only, or when the stack changed while a guard was asking.
    QCoro::Task<bool> maybePop(QVariant result = {});
    /// Puts `replacement` where `oldRoute` is; the old route finishes with `result`.
    Route* replace(Route* oldRoute, Route* replacement, const QVariant& result = {});
    /// Takes `route` out wherever it is; it finishes with a null result.
    void remove(Route* route);
    /// Pops routes above the first one until `keep` says stop (for "back to home").
    void popUntil(const std::function<bool(Route*)>& keep);

    /// Runs `callback` once after the next frame, unless `context` is destroyed first.
    void afterNextFrame(QObject* context, std::function<void()> callback);

    Q_INVOKABLE vantorel::Route* push(const QVariant& view, const QVariantMap& properties = {},
                                      const QString& name = QString());
    Q_INVOKABLE vantorel::Route* pushDialog(const QVariant& view, const QVariantMap& properties = {},
                                            const QString& name = QString());
    Q_INVOKABLE vantorel::Route* pushSheet(const QVariant& view, const QVariantMap& properties = {},
                                           const QString& name = QString());
    Q_INVOKABLE bool popWith(const QVariant& result) { return pop(result); }
    /// Asks the guards and pops; what a barrier tap or a back key does.
    Q_INVOKABLE void requestPop();
    Q_INVOKABLE void removeRoute(vantorel::Route* route);
    Q_INVOKABLE void afterNextFrame(const QJSValue& callback);

signals:
    void changed();
    void windowChanged();
    void pushed(vantorel::Route* route, vantorel::Route* previous);
    void popped(vantorel::Route* route, vantorel::Route* previous);
    void replaced(vantorel::Route* newRoute, vantorel::Route* oldRoute);
    void removed(vantorel::Route* route, vantorel::Route* previous);

private:
    Route* makeRoute(Route::Kind kind, const QVariant& view, const QVariantMap& properties, const QString& name);
    void adopt(Route* route);
    void release(Route* route, const QVariant& result);
    void refreshCovered();
    template <typename Call>
    void notify(Call call);

    RouteListModel* m_model;
    std::vector<RouteObserver*> m_observers;
    PostFrameCallbacks m_afterFrame;
    WindowFrameSource m_windowFrames;
    Generation m_generation;
};

} // namespace vantorel
