#pragma once

#include "core/keyed_list_model.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/fleet/map_fleet_search_filter.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_search.h"
#include "transport/request_context.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class LiveMapApi;

namespace map_fleet_search_text {

/// "1 asset", else the number and " assets".
QString assetCountLabel(qint64 count);
/// The detail line of a hit: count, names and categories, then the identifiers the title and
/// subtitle do not already show, each text once (ignoring case), joined by " · ".
QString resultDetail(const NativeSearchResult& result, std::optional<qint64> count);
/// The sentence for a failed search; `needsUpdate` says whether the platform lacks the search.
QString failureText(const std::exception_ptr& error, bool requestSent, bool* needsUpdate);

inline constexpr QStringView accountLine = u"Your account · All permitted clients";
inline constexpr QStringView serverUpdate = u"Account search needs the Vantorel server update.";
inline constexpr QStringView signInAgain = u"Sign in again to search your account.";
inline constexpr QStringView notPermitted = u"You do not have permission to search this account.";
inline constexpr QStringView couldNotLoad = u"Search could not load. Try again.";
inline constexpr QStringView showingLocal = u"Showing matching assets already on this map.";
inline constexpr QStringView nothingFound = u"No matching clients, customers, sites, categories or assets.";
inline constexpr QStringView localHeading = u"Matching assets on this map";

} // namespace map_fleet_search_text

/// One row of the search as its delegate reads it: the roles are the keys of a row of `rows`.
/// Keyed by the row's own key where it has one, so that a row whose text changes (a tag's
/// latest sighting, a count) keeps its delegate.
struct MapFleetSearchRow
{
    Q_GADGET
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString key MEMBER name)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QString beacon MEMBER beacon)
    Q_PROPERTY(QString filterTip MEMBER filterTip)
    Q_PROPERTY(QString actionsTip MEMBER actionsTip)
    Q_PROPERTY(QString actionsKey MEMBER actionsKey)
    Q_PROPERTY(QVariantList actions MEMBER actions)
    Q_PROPERTY(QString assetId MEMBER assetId)

public:
    QString rowKey;
    QString kind;
    QString name;
    QString text;
    QString icon;
    QString title;
    QString detail;
    QString beacon;
    QString filterTip;
    QString actionsTip;
    QString actionsKey;
    QVariantList actions;
    QString assetId;

    const QString& key() const { return rowKey; }
    friend bool operator==(const MapFleetSearchRow&, const MapFleetSearchRow&) = default;
};

using MapFleetSearchRowModel = KeyedListModel<MapFleetSearchRow>;

/// The account-wide search shown in place of the fleet list while the user types: debounced
/// hub searches (one at a time, the replaced one aborted), the hits by kind beside the map's
/// own matches and counts, and the failures in four sentences. The screen sets its inputs on
/// every redraw and reads `rows`.
class MapFleetSearchResults : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the live map screen.")
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    /// The same rows as a list model, for the view.
    Q_PROPERTY(QAbstractItemModel* rowModel READ rowModel CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY rowsChanged)
    Q_PROPERTY(QString error READ error NOTIFY rowsChanged)
    Q_PROPERTY(bool needsServerUpdate READ needsServerUpdate NOTIFY rowsChanged)

public:
    using CountFor = std::function<std::optional<qint64>(const MapFleetSearchFilter&)>;
    using BeaconSummary = std::function<QString(const LiveMapAsset&)>;

    struct Inputs
    {
        QPointer<LiveMapApi> api;
        std::optional<QString> websiteUserId;
        QString query;
        bool enabled = false;
        QList<MapFleetSearchFilter> categories;
        QList<MapFleetLocalEntity> localEntities;
        /// None while the map's fleet cannot give counts.
        CountFor countFor;
        /// The map's own list of matching assets is there to show.
        bool hasLocalList = false;
        /// The map's matching assets that carry Bluetooth tags, in the map's order.
        QList<LiveMapAsset> localAssets;
        BeaconSummary beaconSummary;
    };

    explicit MapFleetSearchResults(QObject* parent = nullptr);
    ~MapFleetSearchResults() override;

    /// Reschedules unless the client, user id, switch and trimmed query are all unchanged.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    std::function<void(const MapFleetSearchFilter&)> onSelect;
    std::function<void(const NativeHubAction&, const QString& title)> onAction;

    QVariantList rows() const { return m_rows; }
    MapFleetSearchRowModel* rowModel() const { return m_rowModel; }
    bool loading() const { return m_loading; }
    QString error() const { return m_error.value_or(QString()); }
    bool needsServerUpdate() const { return m_needsServerUpdate; }
    const QList<NativeSearchResult>& results() const { return m_results; }

    /// Taps a row of `rows`: a hit, a local match or a category.
    Q_INVOKABLE void choose(int row);
    /// Runs the `index`-th menu action of a hit's row.
    Q_INVOKABLE void runAction(int row, int index);
    /// "Retry search": forgets a fetched user id (when none was given) and searches again.
    Q_INVOKABLE void retry();

signals:
    void rowsChanged();

private:
    struct UserIdFetch;

    void schedule();
    void abortInFlight();
    bool isCurrent(quint64 generation) const;
    std::shared_ptr<UserIdFetch> userIdFetch();
    void forgetUserId();
    void rebuildRows();
    static QCoro::Task<> search(QPointer<MapFleetSearchResults> self, QString text, quint64 generation);

    Inputs m_inputs;
    QTimer m_debounce;
    std::optional<AbortTrigger> m_abort;
    std::shared_ptr<UserIdFetch> m_fetchedUserId;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_needsServerUpdate = false;
    std::optional<QString> m_error;
    QList<NativeSearchResult> m_results;
    QVariantList m_rows;
    MapFleetSearchRowModel* m_rowModel;
    // What each row of m_rows stands for, for choose() and runAction().
    struct RowTarget
    {
        std::optional<MapFleetSearchFilter> filter;
        int result = -1;
        QList<NativeHubAction> actions;
    };
    QList<RowTarget> m_targets;
};

} // namespace vantorel
