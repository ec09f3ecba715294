/*
 * Collects what the root sets through properties, then builds everything in componentComplete:
 * first the wiring, then the services it hands out, then the boot screen state, which is started
 * last. The objects handed in are held by guarded pointers, so one destroyed early reads as null.
 * The end runs through closeDown, reached from the application's quit signal or from the
 * destructor, whichever comes first; it disposes the state before it closes the wiring.
 */
#include "boot/host/boot_screen_host.h"

#include "boot/host/boot_app_wiring.h"
#include "kiosk/kiosk_session.h"
#include "platform/application_secure_store.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/ui/themed_activity.h"
#include "prestart_screens/current/current_prestart_actions.h"
#include "ruptela/ruptela_session.h"
#include "transport/app_network.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace vantorel {

BootScreenHost::BootScreenHost(QObject* parent)
    : QObject(parent)
{ }

BootScreenHost::~BootScreenHost()
{
    closeDown();
    // The state was built from the wiring's services, so it is destroyed while the wiring still
    // exists.
    m_state.reset();
}

void BootScreenHost::stop()
{
    if (m_stopped)
        return;
    closeDown();
    // Aborted requests and closed sockets resume some coroutines through queued signals.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BootScreenHost::closeDown()
{
    if (m_stopped)
        return;
    // Set before anything is disposed, so a call that arrives while the state or the wiring is
    // closing returns at once.
    m_stopped = true;
    if (m_state)
        m_state->dispose();
    if (m_wiring)
        m_wiring->close();
}

void BootScreenHost::setRoutes(RouteStack* routes)
{
    m_routes = routes;
    emit changed();
}

void BootScreenHost::setMessageBar(MessageBarHost* host)
{
    m_messageBar = host;
    emit changed();
}

void BootScreenHost::setDeepLinks(DeepLinkSource* links)
{
    m_deepLinks = links;
    emit changed();
}

// Unlike the other setters, this one also passes the value to a wiring already made, so the window
// may arrive or change after componentComplete. The other inputs are read there once.
void BootScreenHost::setWindow(QQuickWindow* window)
{
    m_window = window;
    if (m_wiring)
        m_wiring->setWindow(window);
    emit changed();
}

void BootScreenHost::setTrackerSession(QObject* session)
{
    m_trackerSession = session;
    emit changed();
}

void BootScreenHost::setCurrentPrestart(QObject* session)
{
    m_currentPrestart = session;
    emit changed();
}

QObject* BootScreenHost::currentPrestartActions() const
{
    return m_currentPrestartActions.get();
}

namespace {

// A coroutine of its own, so it holds the boot screen only by a guarded pointer.
QCoro::Task<> hostCurrentPrestartAction(QPointer<BootScreenState> state, QCoro::Task<> (BootScreenState::*action)())
{
    if (!state)
        co_return;
    auto running = (state.data()->*action)();
    co_await running;
}

} // namespace

void BootScreenHost::componentComplete()
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &BootScreenHost::stop);
    // Any touch on a themed screen keeps a kiosk operator signed in.
    ThemedActivity::setReporter([] { KioskSession::current().touch(); });
    BootAppWiring::Inputs inputs;
    inputs.engine = qmlEngine(this);
    inputs.network = app_network::find(inputs.engine);
    inputs.secureStore = &ApplicationSecureStore::instance();
    inputs.secureStoreLasts = [] {
        return ApplicationSecureStore::instance().backend() != ApplicationSecureStore::Backend::memory;
    };
    inputs.routes = m_routes;
    inputs.messageBar = m_messageBar;
    inputs.deepLinks = m_deepLinks;
    inputs.window = m_window;
    // The cast gives null for an unset session or one of another type, and the wiring then makes a
    // session of its own.
    inputs.currentPrestart = qobject_cast<CurrentPrestartSession*>(m_currentPrestart.data());
    m_wiring = std::make_unique<BootAppWiring>(std::move(inputs));
    BootScreenServices services = m_wiring->services([this](int count) {
        // A repeated count is dropped: 3 after 3 emits nothing, 4 after 3 emits once.
        if (m_unreadCount == count)
            return;
        m_unreadCount = count;
        emit unreadCountChanged();
    });
    services.trackerSession = qobject_cast<RuptelaSession*>(m_trackerSession.data());
    m_state = std::make_unique<BootScreenState>(std::move(services));
    const QPointer<BootScreenState> state(m_state.get());
    m_currentPrestartActions = std::make_unique<CurrentPrestartActions>();
    m_currentPrestartActions->setViewCurrentPrestart(
        [state] { return hostCurrentPrestartAction(state, &BootScreenState::viewCurrentPrestart); });
    m_currentPrestartActions->setSignOutCurrentPrestart(
        [state] { return hostCurrentPrestartAction(state, &BootScreenState::signOutCurrentPrestart); });
    // Emitted before start, so bindings pick up the new state and banner actions before the state
    // begins its work.
    emit changed();
    m_state->start();
}

} // namespace vantorel
