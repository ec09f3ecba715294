#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class FleetPanelState;
class LiveMapAsset;

/// The one asset menu of a live map screen, opened from a tile's actions button, a secondary
/// click on a tile or the fleet table's row and cell menus. Where the map may open asset
/// settings, the asset's settings action is looked up first and the popup waits for it. While
/// it is prepared, shown or carrying out a choice no second menu opens and every actions button
/// is disabled. It belongs to the fleet view it opened in: when the screen goes inactive,
/// switches client, changes scope or loses the asset, the shown popup is asked to close and a
/// choice made in it is not carried out.
class FleetAssetMenu : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString assetId READ assetId NOTIFY changed)
    /// Each entry: "value", "label", "enabled".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    /// The asset whose settings action is being looked up; its row shows progress.
    Q_PROPERTY(QString loadingId READ loadingId NOTIFY changed)

public:
    explicit FleetAssetMenu(FleetPanelState& panel);

    bool isOpen() const { return m_open; }
    QString assetId() const { return m_assetId; }
    QVariantList entries() const { return m_entries; }
    QString loadingId() const { return m_loadingId; }
    /// The values of the listed entries, in order.
    QStringList values() const;
    /// Whether the entry `value` is listed and enabled.
    bool enabled(const QString& value) const;

    /// Opens the menu of the asset; false when it may not open now. The popup shows on
    /// `showRequested`, at once or after the settings lookup.
    Q_INVOKABLE bool openFor(const QString& assetId);
    /// The shown menu closed with `value`, or "" when it was dismissed.
    Q_INVOKABLE void choose(const QString& value);
    QCoro::Task<> chooseTask(QString value);
    /// The open menu still belongs to the view it was opened in.
    bool current() const;
    /// Drops a menu that went stale and refreshes the entries of a current one.
    void sync();
    /// Drops the open menu at once; its later steps change nothing.
    void invalidate();

signals:
    void changed();
    /// The prepared menu's popup is to show now.
    void showRequested();
    /// A shown popup is to close without a choice.
    void closeRequested();

private:
    QCoro::Task<> prepare(int generation);
    QCoro::Task<> openSettings(int generation);
    /// True while the menu of `generation` is the open one and still current.
    std::function<bool()> currentTest(int generation) const;
    void finish(int generation);
    QVariantList buildEntries(const LiveMapAsset& asset) const;

    FleetPanelState& m_panel;
    int m_generation = 0;
    bool m_open = false;
    QString m_assetId;
    QString m_scopeKey;
    std::optional<QString> m_clientId;
    QString m_loadingId;
    bool m_settingsListed = false;
    QVariantList m_entries;
};

} // namespace vantorel
