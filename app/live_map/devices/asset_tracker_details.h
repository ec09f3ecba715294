#pragma once

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/devices/asset_tracker_api.h"
#include "live_map/client/panel_load.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class LiveMapException;

/// Whether the tracker cells stand in two columns: at least 430 wide, and a 13-point text scaled
/// to at most 18 points.
bool trackerDetailsTwoColumns(double availableWidth, double textScale);

/// The tracker details of the selected asset: read while the inspector is shown and the app in
/// the foreground, kept while the asset's tracker stays the same (a position update reads
/// nothing), dropped when hidden; an answer that comes after its question went stale is dropped.
class AssetTrackerSupport : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the asset inspector.")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasDetails READ hasDetails NOTIFY changed)
    /// [{key, label, value}] in the view's order; "Not available" for an empty value.
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)

public:
    using ErrorReporter = std::function<void(const LiveMapException&)>;
    static inline const QString notAvailable = QStringLiteral("Not available");

    explicit AssetTrackerSupport(ErrorReporter reporter, QObject* parent = nullptr);
    ~AssetTrackerSupport() override;

    bool loading() const { return m_load.loading(); }
    QString error() const { return m_load.error(); }
    bool hasDetails() const { return m_details.has_value(); }
    const std::optional<AssetTrackerDetails>& details() const { return m_details; }
    /// The asset page offers sharing this asset.
    bool shareAvailable() const { return m_details && m_details->shareAvailable; }
    QVariantList cells() const;
    bool isActive() const { return m_load.active(); }

    /// New inputs: nothing happens unless the client, the user, the SIM switch or the asset's
    /// tracker identity differ.
    void setInputs(LiveMapApi* api, const LiveMapAsset& asset, bool simDetails,
                   std::optional<QString> websiteUserId);
    void setVisible(bool visible);
    /// Only the resumed app counts as the foreground.
    void setForeground(bool foreground);
    /// Reads again (the view's refresh button).
    Q_INVOKABLE void reload();
    Q_INVOKABLE bool twoColumns(double availableWidth, double textScale) const
    {
        return trackerDetailsTwoColumns(availableWidth, textScale);
    }

signals:
    void changed();

private:
    struct Inputs
    {
        QPointer<LiveMapApi> api;
        LiveMapAsset asset;
        bool simDetails = false;
        std::optional<QString> websiteUserId;
    };

    void clear();
    void follow(PanelFront::Change change);
    QCoro::Task<> load(quint64 generation, Inputs inputs);

    ErrorReporter m_reporter;
    std::optional<Inputs> m_inputs;
    PanelLoad m_load;
    std::optional<AssetTrackerDetails> m_details;
};

} // namespace vantorel
