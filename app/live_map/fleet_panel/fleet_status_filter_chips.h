#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class FleetPanelState;

/// The chips of the status-type filters in force: one per chosen status, the power filter,
/// the opened statistics bucket and the watchlist rules, each removable on the status filter
/// path. The Status tab shows them above its counts while any of them is in force.
class FleetStatusFilterChips : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* panel READ panelObject WRITE setPanelObject NOTIFY panelChanged)
    /// Any status, power, bucket or watchlist filter is in force.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    /// "key" ("status:" and a code, "power", "bucket" or "watchlist"), "label" and, for a
    /// status, its dot's "colour" (else empty).
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)

public:
    explicit FleetStatusFilterChips(QObject* parent = nullptr);

    QObject* panelObject() const;
    void setPanelObject(QObject* panel);
    void setPanel(FleetPanelState* panel);

    bool shown() const { return !m_chips.isEmpty(); }
    QVariantList chips() const { return m_chips; }

    /// A chip's delete; an unknown key changes nothing.
    Q_INVOKABLE void remove(const QString& key);

signals:
    void panelChanged();
    void changed();

private:
    void rebuild();

    QPointer<FleetPanelState> m_panel;
    QMetaObject::Connection m_connection;
    QVariantList m_chips;
};

} // namespace vantorel
