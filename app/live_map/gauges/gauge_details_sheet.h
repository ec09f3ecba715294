#pragma once

#include "live_map/gauges/gauge_definitions.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace vantorel {

/// The live details of one reading that a tile or a compact cell opened: it follows that reading
/// by key while its panel still draws it and says so when it no longer does. One sheet at a time.
class GaugeDetailsSheetState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(bool live READ live NOTIFY changed)
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString display READ display NOTIFY changed)
    Q_PROPERTY(QString unit READ unit NOTIFY changed)
    Q_PROPERTY(bool usable READ usable NOTIFY changed)
    Q_PROPERTY(bool warning READ warning NOTIFY changed)
    Q_PROPERTY(QVariantList fields READ fields NOTIFY changed)

public:
    enum class Form {
        /// The compact panel's fields.
        compact,
        /// The equal tiles' fields: "Reading state" and "Received" always.
        tiles,
    };
    using Readings = std::function<QList<GaugeValue>()>;
    using Now = std::function<qint64()>;

    GaugeDetailsSheetState(Form form, Readings readings, Now now, QObject* parent = nullptr);

    bool isOpen() const { return m_value.has_value(); }
    bool live() const { return m_live; }
    QString key() const { return m_value ? m_value->key : QString(); }
    QString label() const { return m_value ? m_value->label : QString(); }
    QString display() const;
    QString unit() const { return m_value && m_value->isUsable() ? m_value->unit : QString(); }
    bool usable() const { return m_value && m_value->isUsable(); }
    bool warning() const { return m_value && m_value->warning(); }
    /// Each {"label", "value"}.
    QVariantList fields() const;

    /// Opens the details of the drawn reading with `key`; false while a sheet is open or when
    /// nothing of that key is drawn.
    Q_INVOKABLE bool open(const QString& key);
    /// The panel drew again: one refresh after the current event, however many come before.
    Q_INVOKABLE void inputsChanged();
    /// The drawing element went away: the sheet stays with the last reading, paused.
    Q_INVOKABLE void pause();
    /// The sheet closed, however it was closed.
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    void refresh(int opened);

    Form m_form;
    Readings m_readings;
    Now m_now;
    std::optional<GaugeValue> m_value;
    qint64 m_timeMs = 0;
    bool m_live = false;
    bool m_refreshScheduled = false;
    // Tells one opened sheet from the next, so a late refresh leaves a newer sheet alone.
    int m_opened = 0;
};

} // namespace vantorel
