#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class FleetPanelState;

/// The chips of the status-type filters in force: one per chosen status, the power filter,
/// the opened statistics bucket and the watchlist rules, each removable on the status filter
/// path. The Status tab shows them above its counts while any of them is in force; the Assets
/// tab shows them with a "Clear filters" button while its active-filters bar is absent.
class FleetStatusFilterChips : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* panel READ panelObject WRITE setPanelObject NOTIFY panelChanged)
    /// Any status, power, bucket or watchlist filter is in force.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    /// "key" ("status:" and a code, "power", "bucket" or "watchlist"), "label", the delete's
    /// "removeTip" and, for a status, its dot's "colour" in the screen's blink phase (else empty).
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    /// Whether this row may offer "Clear filters" (the Assets tab's does).
    Q_PROPERTY(bool withReset READ withReset WRITE setWithReset NOTIFY changed)
    /// "Clear filters" shows: a row with the reset, chips shown and no active-filters bar.
    Q_PROPERTY(bool resetShown READ resetShown NOTIFY changed)

public:
    explicit FleetStatusFilterChips(QObject* parent = nullptr);

    QObject* panelObject() const;
    void setPanelObject(QObject* panel);
    void setPanel(FleetPanelState* panel);

    bool shown() const { return !m_chips.isEmpty(); }
    QVariantList chips() const { return m_chips; }
    bool withReset() const { return m_withReset; }
    void setWithReset(bool on);
    bool resetShown() const { return m_resetShown; }

    /// A chip's delete; an unknown key changes nothing.
    Q_INVOKABLE void remove(const QString& key);
    /// "Clear filters": every local filter, as the Status tab's reset.
    Q_INVOKABLE void reset();

signals:
    void panelChanged();
    void changed();

private:
    void rebuild();

    QPointer<FleetPanelState> m_panel;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_blinkConnection;
    QVariantList m_chips;
    bool m_withReset = false;
    bool m_resetShown = false;
};

} // namespace vantorel
