#pragma once

#include "engine/binary_messenger.h"
#include "host/linux/display_inhibit.h"
#include "engine/method_channel.h"
#include "host/linux/map_file_save.h"

#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

namespace vantorel::host {

/// The host's map channel, "vantorel/map_files", as this desktop can serve it: "toggleFullScreen"
/// through the app's window, "getLocation" through the machine's default position source (not
/// implemented where there is none), "setKeepAwake" through the display inhibit, which is
/// dropped when the service goes at exit, "timeZone" with the system zone's id, and "save"
/// through `saveChooser`'s dialog (not implemented without one). Other methods are not
/// implemented.
class MapFilesService
{
public:
    static constexpr int locationTimeoutMs = 15000;
    static constexpr const char* keepAwakeFailed = "Linux could not change the display sleep setting.";

    /// `window` gives the app's window when a call comes (none before the engine shows one);
    /// `displayInhibit` none: the desktop's screen-saver inhibit.
    MapFilesService(engine::BinaryMessenger& hostEnd, std::function<QWindow*()> window,
                    std::unique_ptr<DisplayInhibit> displayInhibit = nullptr, SaveChooser saveChooser = {});
    ~MapFilesService();

private:
    void handle(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result);
    void toggleFullScreen(engine::MethodResult& result);
    void getLocation(std::shared_ptr<engine::MethodResult> result);
    void setKeepAwake(const engine::EncodableValue& arguments, std::shared_ptr<engine::MethodResult> result);

    engine::MethodChannel m_channel;
    std::function<QWindow*()> m_window;
    bool m_locating = false;
    std::unique_ptr<DisplayInhibit> m_displayInhibit;
    MapFileSave m_save;
};

} // namespace vantorel::host
