#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class FleetPanelState;
class LiveMapAsset;

/// The one asset menu of a live map screen, opened from a tile's actions button, a secondary
/// click on a tile or the fleet table's row and cell menus. While it is prepared, shown or carrying out a choice no second menu opens and every
/// actions button is disabled. It belongs to the fleet view it opened in: when the screen goes
/// inactive, switches client, changes scope or loses the asset, the shown popup is asked to
/// close and a choice made in it is not carried out.
class FleetAssetMenu : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString assetId READ assetId NOTIFY changed)
    /// Each entry: "value", "label", "enabled".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)

public:
    explicit FleetAssetMenu(FleetPanelState& panel);

    bool isOpen() const { return m_open; }
    QString assetId() const { return m_assetId; }
    QVariantList entries() const { return m_entries; }
    /// The values of the listed entries, in order.
    QStringList values() const;
    /// Whether the entry `value` is listed and enabled.
    bool enabled(const QString& value) const;

    /// Opens the menu of the asset; false when it may not open now (the popup is then not shown).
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
    /// A shown popup is to close without a choice.
    void closeRequested();

private:
    void finish(int generation);
    QVariantList buildEntries(const LiveMapAsset& asset) const;

    FleetPanelState& m_panel;
    int m_generation = 0;
    bool m_open = false;
    QString m_assetId;
    QString m_scopeKey;
    std::optional<QString> m_clientId;
    QVariantList m_entries;
};

} // namespace vantorel
