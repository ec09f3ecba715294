#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>

namespace vantorel {

/// What the current pre-start banner's View and Sign out do. The boot screen, which knows the
/// router, fills both and hands the object to the app root (the root state's
/// `currentPrestartActions`); the banner's shell calls them while the route observer allows it.
/// An action that is not set does nothing. A failure passes on to whoever awaits the call.
class CurrentPrestartActions : public QObject
{
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>()>;

    explicit CurrentPrestartActions(QObject* parent = nullptr);

    /// Opens the status of the current pre-start (its entry page on "/prestart/current").
    void setViewCurrentPrestart(Action action);
    /// Signs the current pre-start out, without a PIN, while the session still allows it.
    void setSignOutCurrentPrestart(Action action);

    QCoro::Task<> viewCurrentPrestart();
    QCoro::Task<> signOutCurrentPrestart();

private:
    Action m_view;
    Action m_signOut;
};

} // namespace vantorel
