#pragma once

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/panel_load.h"

#include <QObject>
#include <QPointer>

#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class LiveMapException;

namespace dashcam_text {
inline constexpr QStringView invalidCapabilities = u"Invalid camera capabilities.";
}

/// Whether the selected asset's inspector offers Cameras: asks the platform (the light
/// capabilities read, else the full library) while the inspector is shown and the app in the
/// foreground, again when the asset's camera data change, and drops every answer that arrives
/// after its question went stale.
class NativeCameraSupport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the asset inspector.")
    Q_PROPERTY(bool camerasAvailable READ camerasAvailable NOTIFY camerasAvailableChanged)

public:
    using ErrorReporter = std::function<void(const LiveMapException&)>;

    explicit NativeCameraSupport(ErrorReporter reporter, QObject* parent = nullptr);
    ~NativeCameraSupport() override;

    bool camerasAvailable() const { return m_available; }
    bool isActive() const { return m_load.active(); }

    /// New inputs: nothing happens unless the client, user, ids or the asset's device identity differ.
    void setInputs(LiveMapApi* api, const LiveMapAsset& asset, std::optional<QString> websiteUserId);
    /// The surroundings were read: whether the inspector is in front.
    void setVisible(bool visible);
    /// The app's lifecycle: only resumed counts as the foreground.
    void setForeground(bool foreground);

signals:
    void camerasAvailableChanged();
    /// A lookup that was still current has ended, with an answer or a failure.
    void settled();

private:
    struct Inputs
    {
        QPointer<LiveMapApi> api;
        LiveMapAsset asset;
        std::optional<QString> websiteUserId;
    };

    void invalidate(bool clearAvailability);
    void setAvailable(bool available);
    void lookup();
    QCoro::Task<> runLookup(quint64 generation, Inputs inputs);
    void follow(PanelFront::Change change);

    ErrorReporter m_reporter;
    std::optional<Inputs> m_inputs;
    PanelLoad m_load;
    bool m_available = false;
};

} // namespace vantorel
