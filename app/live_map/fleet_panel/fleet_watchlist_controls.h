#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class FleetPanelState;

/// The watchlist controls of the fleet panel and the Status tab's "Power supply" drop-down:
/// the button that opens the editor, the readings' state (loading, the load's failure or how
/// many assets the rules cannot decide on), "Refresh watchlist" and "Clear watchlist".
class FleetWatchlistControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* panel READ panelObject WRITE setPanelObject NOTIFY panelChanged)
    /// "Watchlist · N rules", else "Watchlist".
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(bool hasRules READ hasRules NOTIFY changed)
    /// Rules exist and their readings load.
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// The last load's failure, shown while not loading; empty for none.
    Q_PROPERTY(QString error READ error NOTIFY changed)
    /// "N unknown" while neither loading nor failed and some loaded asset is undecided, else empty.
    Q_PROPERTY(QString unknownText READ unknownText NOTIFY changed)
    /// The power filter's name and its place among powerOptions ("name", "label").
    Q_PROPERTY(QString powerFilter READ powerFilter NOTIFY changed)
    Q_PROPERTY(int powerIndex READ powerIndex NOTIFY changed)
    Q_PROPERTY(QVariantList powerOptions READ powerOptions CONSTANT)

public:
    explicit FleetWatchlistControls(QObject* parent = nullptr);

    QObject* panelObject() const;
    void setPanelObject(QObject* panel);
    void setPanel(FleetPanelState* panel);

    QString buttonText() const;
    bool hasRules() const { return m_rules > 0; }
    bool loading() const { return m_rules > 0 && m_loading; }
    QString error() const { return m_rules > 0 && !m_loading ? m_error : QString(); }
    QString unknownText() const;
    int unknownCount() const { return m_unknown; }
    QString powerFilter() const { return m_power; }
    int powerIndex() const;
    QVariantList powerOptions() const;

    /// Opens the watchlist editor over the rules in force.
    Q_INVOKABLE void edit();
    /// "Refresh watchlist": the readings load again, also for the same fleet; nothing while
    /// they load.
    Q_INVOKABLE void refresh();
    /// "Clear watchlist".
    Q_INVOKABLE void clear();
    /// A power filter chosen by name; an unknown or empty name changes nothing.
    Q_INVOKABLE void setPowerFilter(const QString& name);

signals:
    void panelChanged();
    void changed();

private:
    void rebuild();

    QPointer<FleetPanelState> m_panel;
    QMetaObject::Connection m_connection;
    qsizetype m_rules = 0;
    bool m_loading = false;
    QString m_error;
    int m_unknown = 0;
    QString m_power = QStringLiteral("all");
};

} // namespace vantorel
