#pragma once

#include "asset_control/asset_stats_tiles.h"
#include "asset_control/ui/asset_stats_summary.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

class AssetControlTabItem;
class AssetControlWorkspace;
class Clock;
class Timer;

/// The three statistics reads of the panel; by default the workspace's client.
struct AssetStatsPanelCalls
{
    std::function<QCoro::Task<QString>(QString assetId)> readTiles;
    std::function<QCoro::Task<QString>(QString assetId, QString key, QMap<QString, QString> options)> readTile;
    std::function<QCoro::Task<QString>(QString assetId, AssetStatEmail form)> email;
};

/// The platform's statistics of one asset as native tiles: every listed tile loads at once, a
/// quiet refresh runs every 120 s while the panel is on screen, and a tile that asks for it is
/// read again 6 s later. A tile takes only the reply of its latest-started load.
class AssetStatsPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* tab READ tab WRITE setTab NOTIFY sourceChanged)
    Q_PROPERTY(QObject* workspace READ workspace WRITE setWorkspace NOTIFY sourceChanged)
    Q_PROPERTY(QString assetId READ assetId WRITE setAssetId NOTIFY sourceChanged)
    /// The panel is visible, its tab the current one; the view sets it.
    Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY columnsChanged)
    Q_PROPERTY(int columns READ columns NOTIFY columnsChanged)
    /// "loading", "tiles", "empty" or "failed".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    /// The listed tiles' keys; each tile's view comes from tileView() and changes alone.
    Q_PROPERTY(QStringList tileKeys READ tileKeys NOTIFY statusChanged)
    /// The six local cards, from what the workspace holds of the asset.
    Q_PROPERTY(QVariantList summary READ summary NOTIFY summaryChanged)

public:
    static constexpr std::chrono::milliseconds refreshInterval{120000};
    static constexpr std::chrono::milliseconds reloadDelay{6000};

    explicit AssetStatsPanelState(QObject* parent = nullptr);
    ~AssetStatsPanelState() override;

    QObject* tab() const;
    void setTab(QObject* tab);
    QObject* workspace() const;
    void setWorkspace(QObject* workspace);
    const QString& assetId() const { return m_assetId; }
    void setAssetId(const QString& assetId);
    bool shown() const { return m_shown; }
    void setShown(bool shown);
    double width() const { return m_width; }
    void setWidth(double width);
    int columns() const { return columnsFor(m_width); }
    QString status() const;
    QVariantList tiles() const;
    QStringList tileKeys() const;
    QVariantList summary() const;
    Q_INVOKABLE int summaryColumns(double width) const { return assetStatsSummaryColumns(width); }
    Q_INVOKABLE QVariantMap tileView(const QString& key) const;

    /// Tiles per row at `width`.
    static int columnsFor(double width);

    /// Replaces the workspace's client and clock, for tests; null `clock` keeps the current one.
    void setCalls(AssetStatsPanelCalls calls, Clock* clock = nullptr);
    /// The options of the last load of `key`.
    QMap<QString, QString> optionsOf(const QString& key) const;
    /// The tile as last read, or null.
    const AssetStatTile* tileOf(const QString& key) const;
    QString limitText(const QString& key) const;
    /// Tile fragments read and parsed over the panel's life (an unchanged reply is not parsed).
    int tileParses() const { return m_tileParses; }

    Q_INVOKABLE void start();
    /// What the 120 s timer does: a quiet load of every shown tile that does not poll by itself.
    void refreshQuietly();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retryTile(const QString& key);
    Q_INVOKABLE void chooseWindow(const QString& key, const QString& window);
    Q_INVOKABLE void setLimitText(const QString& key, const QString& text);
    Q_INVOKABLE void applyLimit(const QString& key);
    /// Sends the e-mail form at `index` among the tile's foot items.
    Q_INVOKABLE void email(const QString& key, int index);
    Q_INVOKABLE void openLink(const QString& href);

signals:
    void sourceChanged();
    void shownChanged();
    void columnsChanged();
    void statusChanged();
    void tilesChanged();
    void tileChanged(const QString& key);
    void summaryChanged();
    /// A link of a tile was tapped: the site path to open.
    void webRequested(const QString& path);

private:
    struct TileState
    {
        QString key;
        QString title;
        std::optional<AssetStatTile> tile;
        bool loading = true;
        bool failed = false;
        QMap<QString, QString> options;
        std::unique_ptr<Timer> reloadTimer;
        /// The re-read fell due off screen and waits for the panel to show.
        std::optional<QMap<QString, QString>> reloadDue;
        std::optional<QString> message;
        bool sending = false;
        quint64 latestLoad = 0;
        std::optional<size_t> replyHash;
        QVariantMap view;
    };

    enum class Listing {
        idle,
        loading,
        done,
        failed
    };

    bool onScreen() const;
    bool mounted() const { return !m_disposed; }
    void restart();
    void clear();
    QCoro::Task<> startTiles();
    QCoro::Task<> load(QString key, QMap<QString, QString> options, bool quiet);
    QCoro::Task<> sendEmail(QString key, AssetStatEmail form);
    void runDueReloads();
    TileState& stateOf(const QString& key);
    TileState* find(const QString& key);
    const TileState* find(const QString& key) const;
    bool handedOver(const std::exception_ptr& error);
    void rebuild(TileState& state);
    void publish(const TileState& state);
    Clock& clock() const;
    QCoro::Task<> openWeb(std::function<QCoro::Task<>(QString)> opener, QString path);
    void followPrestart();

    QPointer<AssetControlTabItem> m_tab;
    QPointer<AssetControlWorkspace> m_workspace;
    std::optional<AssetStatsPanelCalls> m_calls;
    Clock* m_clock = nullptr;
    QString m_assetId;
    bool m_shown = false;
    bool m_started = false;
    bool m_disposed = false;
    double m_width = 0;
    Listing m_listing = Listing::idle;
    quint64 m_startGeneration = 0;
    quint64 m_loads = 0;
    QList<AssetStatTileRef> m_refs;
    std::vector<std::unique_ptr<TileState>> m_tiles;
    QHash<QString, QString> m_limits;
    std::unique_ptr<Timer> m_refreshTimer;
    int m_tileParses = 0;
    AssetStatsPrestart m_prestart;
    QString m_prestartAsset;
};

} // namespace vantorel
