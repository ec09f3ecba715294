#pragma once

#include <functional>

namespace vantorel {

/// The camera of a code scanner screen, as far as the lifecycle needs it.
class ScannerCamera
{
public:
    virtual ~ScannerCamera() = default;
    virtual bool isInitialised() const = 0;
    virtual bool permissionRefused() const = 0;
    /// Both may fail; a failure leaves the screen usable.
    virtual void start() = 0;
    virtual void stop() = 0;
};

/// When a scanner screen's camera runs: only in the foreground, outside manual entry and
/// before a code was accepted. This host offers manual entry only, so no camera is made and
/// only the foreground flag follows the app.
class ScannerCameraLifecycle
{
public:
    /// `foreground`: the app's lifecycle state is unknown or resumed.
    explicit ScannerCameraLifecycle(bool foreground = true);

    bool wantsCamera() const;
    bool isForeground() const { return m_foreground; }
    bool isManual() const { return m_manual; }
    bool isAccepted() const { return m_accepted; }

    /// The camera controller, made when the camera view is first built; not owned.
    void setCamera(ScannerCamera* camera) { m_camera = camera; }
    void setManual(bool manual);
    void markAccepted();
    /// `resumed` is whether the new lifecycle state is the resumed one.
    void appLifecycleChanged(bool resumed);
    /// The controller reports that it runs: it is stopped again unless it is wanted.
    void cameraReportedRunning();
    void stopCamera();

private:
    ScannerCamera* m_camera = nullptr;
    bool m_manual = true;
    bool m_accepted = false;
    bool m_foreground;
};

} // namespace vantorel
