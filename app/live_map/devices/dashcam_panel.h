#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/panel_load.h"
#include "live_map/devices/dashcam_api.h"
#include "live_map/devices/dashcam_models.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class LiveMapApi;
class LiveMapException;

namespace dashcam_text {
inline constexpr QStringView loadFailed = u"Camera media could not load. Please try again.";
inline constexpr QStringView noMedia = u"No camera media yet.";
} // namespace dashcam_text

/// What the host hands the Cameras tab.
struct NativeCamerasPanelCallbacks
{
    /// LiveMapException failures; optional.
    std::function<void(const LiveMapException&)> onError;
    /// Where a capture was taken: latitude, longitude.
    std::function<void(double, double)> onCapturePoint;
};

/// The Cameras tab of one asset: the first page of its dashcam library, read when the tab is in
/// front with the app in the foreground and again by refresh; a capture with a place can be shown
/// on the map. Answers that arrive for a changed asset, client or account, or after the tab went
/// out of view, are dropped.
class NativeCamerasPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the asset inspector.")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    /// [{id, title, status, time, placed}] in library order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    explicit NativeCamerasPanelState(NativeCamerasPanelCallbacks callbacks, QObject* parent = nullptr);
    ~NativeCamerasPanelState() override;

    /// Another client, asset or account forgets what was shown.
    void setInputs(LiveMapApi* api, const LiveMapAsset& asset, std::optional<QString> websiteUserId);
    /// The tab is in front and the app in the foreground; becoming active reads the library.
    void setActive(bool active);

    bool loading() const { return m_load.loading(); }
    QString error() const { return m_load.error(); }
    QString emptyText() const;
    const std::optional<DashcamLibrary>& library() const { return m_library; }
    QVariantList rows() const;

    Q_INVOKABLE void refresh();
    /// Row `index`'s place goes to onCapturePoint; a capture without one does nothing.
    Q_INVOKABLE void showCapturePoint(int index);

signals:
    void changed();

private:
    QCoro::Task<> run(quint64 generation, PanelInputs inputs);

    NativeCamerasPanelCallbacks m_callbacks;
    std::optional<PanelInputs> m_inputs;
    std::optional<DashcamLibrary> m_library;
    PanelLoad m_load;
};

} // namespace vantorel
