/*
 * Creates the shell's three shared controllers together and disposes them once, in a fixed order,
 * on request or at destruction.
 */
#include "express/express_session_controller.h"

#include "express/history_toolbar_controller.h"
#include "native_hub/native_device_alerts.h"
#include "prestart/prestart_home_toolbar_controller.h"

namespace vantorel {

ExpressSessionController::ExpressSessionController(QObject* parent)
    : QObject(parent)
    , m_inbox(std::make_unique<NativeInboxController>())
    , m_prestartToolbar(std::make_unique<PrestartHomeToolbarController>())
    , m_historyToolbar(std::make_unique<HistoryToolbarController>())
{ }

ExpressSessionController::~ExpressSessionController()
{
    dispose();
}

void ExpressSessionController::dispose()
{
    // Makes repeat calls harmless: the destructor calls this again after an explicit dispose.
    if (m_disposed)
        return;
    m_inbox->dispose();
    m_prestartToolbar->dispose();
    m_historyToolbar->dispose();
    m_disposed = true;
}

} // namespace vantorel
