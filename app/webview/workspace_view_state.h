#pragma once

#include "webview/webview_shell_state.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// A state object a workspace view binds to: it follows one workspace (set by the view) and
/// reads itself again on every change of it, or of its other inputs.
class WorkspaceViewState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject* shell READ shell WRITE setShell NOTIFY inputsChanged)

public:
    QObject* shell() const { return m_shell; }
    /// A WebviewShellState; anything else shows nothing.
    void setShell(QObject* shell);

signals:
    void inputsChanged();

protected:
    explicit WorkspaceViewState(QObject* parent = nullptr);

    /// The workspace, or null when none is set or it is gone.
    WebviewShellState* workspace() const { return m_shell; }
    /// Sets an input of the subclass; a new value reads the state again.
    template <typename T>
    void setInput(T& member, const T& value)
    {
        if (member == value)
            return;
        member = value;
        emit inputsChanged();
        refresh();
    }
    virtual void refresh() { }

private:
    QPointer<WebviewShellState> m_shell;
    QMetaObject::Connection m_connection;
};

} // namespace vantorel
