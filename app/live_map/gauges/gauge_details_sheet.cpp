/*
 * Holds a copy of one gauge reading for a details sheet and follows it by key. open() copies the
 * matching reading and the current time; later notices from the panel go through inputsChanged()
 * to a queued refresh(), which replaces the copy. While no sheet is open the copy is empty, and
 * display() and fields() return empty results.
 */
#include "live_map/gauges/gauge_details_sheet.h"

#include "live_map/gauges/gauge_presentation.h"
#include "live_map/gauges/gauge_tiles.h"

#include <QTimer>

namespace vantorel {

GaugeDetailsSheetState::GaugeDetailsSheetState(Form form, Readings readings, Now now, QObject* parent)
    : QObject(parent)
    , m_form(form)
    , m_readings(std::move(readings))
    , m_now(std::move(now))
{ }

QString GaugeDetailsSheetState::display() const
{
    if (!m_value)
        return {};
    return m_form == Form::tiles ? gauge_tiles::displayValue(*m_value) : gaugeDisplayValue(*m_value);
}

QVariantList GaugeDetailsSheetState::fields() const
{
    if (!m_value)
        return {};
    const QList<gauge_presentation::DetailField> fields = m_form == Form::tiles
        ? gauge_tiles::detailFields(*m_value, m_timeMs, m_live)
        : gauge_presentation::detailFields(*m_value, m_timeMs, m_live);
    QVariantList list;
    for (const auto& field : fields)
        list.append(QVariantMap{{QStringLiteral("label"), field.label}, {QStringLiteral("value"), field.value}});
    return list;
}

bool GaugeDetailsSheetState::open(const QString& key)
{
    if (m_value)
        return false;
    for (const GaugeValue& value : m_readings()) {
        if (value.key == key) {
            m_value = value;
            m_timeMs = m_now();
            m_live = true;
            ++m_opened;
            emit changed();
            return true;
        }
    }
    return false;
}

void GaugeDetailsSheetState::inputsChanged()
{
    if (!m_value || m_refreshScheduled)
        return;
    // A zero-delay timer fires from the event loop, so several notices in one event share one
    // refresh.
    m_refreshScheduled = true;
    const int opened = m_opened;
    QTimer::singleShot(0, this, [this, opened] { refresh(opened); });
}

void GaugeDetailsSheetState::refresh(int opened)
{
    m_refreshScheduled = false;
    // Both open() and close() advance the count: a refresh queued at 1 finds 2 after a close, 3
    // after a reopening, and returns.
    if (!m_value || opened != m_opened)
        return;
    m_timeMs = m_now();
    // Counts as gone until the search finds the key; without a match the old copy stays, with the
    // new time.
    m_live = false;
    for (const GaugeValue& value : m_readings()) {
        if (value.key == m_value->key) {
            m_value = value;
            m_live = true;
            break;
        }
    }
    emit changed();
}

void GaugeDetailsSheetState::pause()
{
    if (!m_value || !m_live)
        return;
    m_live = false;
    emit changed();
}

void GaugeDetailsSheetState::close()
{
    if (!m_value)
        return;
    m_value.reset();
    m_live = false;
    ++m_opened;
    emit changed();
}

} // namespace vantorel
