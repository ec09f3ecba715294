/*
 * Boils Qt's application state and the window's visibility down to one lifecycle state. The
 * source's signal carries no data: on each one AppLifecycle reads a fresh snapshot through
 * inputs(), maps it with stateFor() and reports only a real difference.
 */
#include "platform/app_lifecycle.h"

#include <QGuiApplication>
#include <QWindow>

namespace vantorel {

QtLifecycleSource::QtLifecycleSource(QObject* parent)
    : LifecycleSource(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &LifecycleSource::changed);
}

void QtLifecycleSource::setWindow(QWindow* window)
{
    // Without this, a window that was replaced would go on triggering updates.
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (m_window) {
        connect(m_window, &QWindow::visibilityChanged, this, &LifecycleSource::changed);
        connect(m_window, &QWindow::windowStateChanged, this, &LifecycleSource::changed);
        // QPointer is already null when destroyed() is emitted, so the next inputs() falls back to
        // its defaults and the window counts as shown.
        connect(m_window, &QObject::destroyed, this, &LifecycleSource::changed);
    }
    // The new window may already be hidden or minimised, and no signal of its own would tell.
    emit changed();
}

LifecycleInputs QtLifecycleSource::inputs() const
{
    LifecycleInputs inputs;
    inputs.application = QGuiApplication::applicationState();
    if (m_window) {
        inputs.windowShown = m_window->isVisible();
        inputs.windowMinimised =
            m_window->visibility() == QWindow::Minimized || m_window->windowStates().testFlag(Qt::WindowMinimized);
    }
    return inputs;
}

// The first state is taken silently: an app that starts minimised is hidden without
// enteredBackground().
AppLifecycle::AppLifecycle(LifecycleSource* source, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_state(stateFor(source->inputs()))
{
    connect(m_source, &LifecycleSource::changed, this, &AppLifecycle::update);
}

AppLifecycle::State AppLifecycle::stateFor(const LifecycleInputs& inputs)
{
    switch (inputs.application) {
    case Qt::ApplicationSuspended:
        return State::paused;
    case Qt::ApplicationHidden:
        return State::hidden;
    case Qt::ApplicationInactive:
    case Qt::ApplicationActive:
        break;
    }
    // Suspended and hidden were settled above; here the window outranks the focus, so an active
    // application with a minimised window is hidden.
    if (!inputs.windowShown || inputs.windowMinimised)
        return State::hidden;
    return inputs.application == Qt::ApplicationActive ? State::resumed : State::inactive;
}

QString AppLifecycle::name(State state)
{
    switch (state) {
    case State::resumed:
        return QStringLiteral("resumed");
    case State::inactive:
        return QStringLiteral("inactive");
    case State::hidden:
        return QStringLiteral("hidden");
    case State::paused:
        return QStringLiteral("paused");
    }
    return QString();
}

void AppLifecycle::update()
{
    const State next = stateFor(m_source->inputs());
    if (next == m_state)
        return;
    // Taken before m_state changes, to tell a crossing from a move within one side: hidden to
    // paused emits stateChanged() alone.
    const bool wasBackground = isBackground(m_state);
    m_state = next;
    emit stateChanged(m_state);
    if (!wasBackground && isBackground(m_state))
        emit enteredBackground();
    else if (wasBackground && !isBackground(m_state))
        emit returnedToForeground();
}

} // namespace vantorel
