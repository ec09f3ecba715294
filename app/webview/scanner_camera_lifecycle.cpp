#include "webview/scanner_camera_lifecycle.h"

namespace vantorel {

ScannerCameraLifecycle::ScannerCameraLifecycle(bool foreground)
    : m_foreground(foreground)
{ }

bool ScannerCameraLifecycle::wantsCamera() const
{
    return m_foreground && !m_manual && !m_accepted;
}

void ScannerCameraLifecycle::stopCamera()
{
    if (!m_camera)
        return;
    try {
        m_camera->stop();
    } catch (...) {
        // A camera that cannot stop leaves the screen usable.
    }
}

void ScannerCameraLifecycle::setManual(bool manual)
{
    m_manual = manual;
    if (manual)
        stopCamera();
}

void ScannerCameraLifecycle::markAccepted()
{
    m_accepted = true;
    stopCamera();
}

void ScannerCameraLifecycle::appLifecycleChanged(bool resumed)
{
    m_foreground = resumed;
    if (!resumed) {
        stopCamera();
        return;
    }
    // A refused permission is not asked again on return; the screen keeps its manual offer.
    if (wantsCamera() && m_camera && m_camera->isInitialised() && !m_camera->permissionRefused()) {
        try {
            m_camera->start();
        } catch (...) {
        }
    }
}

void ScannerCameraLifecycle::cameraReportedRunning()
{
    if (!wantsCamera())
        stopCamera();
}

} // namespace vantorel
