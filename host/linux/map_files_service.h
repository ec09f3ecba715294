#pragma once

#include "engine/binary_messenger.h"
#include "engine/method_channel.h"

#include <QPointer>
#include <QWindow>

#include <functional>

namespace vantorel::host {

/// The host's map channel, "vantorel/map_files", as this desktop can serve it: "toggleFullScreen"
/// through the app's window, and "getLocation" through the machine's default position source,
/// not implemented where there is none. Other methods are not implemented.
class MapFilesService
{
public:
    static constexpr int locationTimeoutMs = 15000;

    /// `window` gives the app's window when a call comes (none before the engine shows one).
    MapFilesService(engine::BinaryMessenger& hostEnd, std::function<QWindow*()> window);
    ~MapFilesService();

private:
    void handle(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result);
    void toggleFullScreen(engine::MethodResult& result);
    void getLocation(std::shared_ptr<engine::MethodResult> result);

    engine::MethodChannel m_channel;
    std::function<QWindow*()> m_window;
    bool m_locating = false;
};

} // namespace vantorel::host
