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
    if (window_)
        disconnect(window_, nullptr, this, nullptr);
    window_ = window;
    if (window_) {
        connect(window_, &QWindow::visibilityChanged, this, &LifecycleSource::changed);
        connect(window_, &QWindow::windowStateChanged, this, &LifecycleSource::changed);
        connect(window_, &QObject::destroyed, this, &LifecycleSource::changed);
    }
    emit changed();
}

LifecycleInputs QtLifecycleSource::inputs() const
{
    LifecycleInputs inputs;
    inputs.application = QGuiApplication::applicationState();
    if (window_) {
        inputs.windowShown = window_->isVisible();
        inputs.windowMinimised = window_->visibility() == QWindow::Minimized
            || window_->windowStates().testFlag(Qt::WindowMinimized);
    }
    return inputs;
}

AppLifecycle::AppLifecycle(LifecycleSource* source, QObject* parent)
    : QObject(parent)
    , source_(source)
    , state_(stateFor(source->inputs()))
{
    connect(source_, &LifecycleSource::changed, this, &AppLifecycle::update);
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
    const State next = stateFor(source_->inputs());
    if (next == state_)
        return;
    const bool wasBackground = isBackground(state_);
    state_ = next;
    emit stateChanged(state_);
    if (!wasBackground && isBackground(state_))
        emit enteredBackground();
    else if (wasBackground && !isBackground(state_))
        emit returnedToForeground();
}

} // namespace vantorel
