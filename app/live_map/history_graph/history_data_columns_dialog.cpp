/*
 * Holds a working copy of the column choice while the dialog is open. The constructor copies the
 * chosen ids and widths out of the preferences. Edits change only this copy and emit changed(), on
 * which the view reads its rows again. apply() packs the copy into new preferences and leaves
 * their use to the caller.
 */
#include "live_map/history_graph/history_data_columns_dialog.h"

#include <QVariantMap>

namespace vantorel {

HistoryDataColumnsDialogState::HistoryDataColumnsDialogState(QList<HistoryDataColumn> available,
                                                             const HistoryDataPreferences& preferences, QObject* parent)
    : QObject(parent), m_available(std::move(available)), m_selected(preferences.columns()),
      m_widths(preferences.widths())
{ }

std::optional<HistoryDataColumn> HistoryDataColumnsDialogState::columnFor(const QString& id) const
{
    for (const HistoryDataColumn& column : m_available)
        if (column.id == id)
            return column;
    // An id missing from the offered columns can still name one, such as a raw path these records
    // lack, so a chosen one keeps its row.
    return historyDataColumnFromId(id);
}

QList<HistoryDataColumnsDialogState::Row> HistoryDataColumnsDialogState::rows() const
{
    QList<Row> out;
    const auto add = [&](const QString& id, qsizetype position) {
        const std::optional<HistoryDataColumn> column = columnFor(id);
        if (!column)
            return;
        // m_filter is already trimmed and lower case, so only the column's text is lowered here.
        if (!m_filter.isEmpty() && !(column->label + u' ' + column->id).toLower().contains(m_filter))
            return;
        out.append({id, column->label, position >= 0, position});
    };
    for (qsizetype i = 0; i < m_selected.size(); ++i)
        add(m_selected[i], i);
    for (const HistoryDataColumn& column : m_available)
        if (!m_selected.contains(column.id))
            add(column.id, -1);
    return out;
}

QVariantList HistoryDataColumnsDialogState::rowsForView() const
{
    QVariantList out;
    // Positions count the whole selection, so the arrows hold under a filter too: of three chosen,
    // 0 moves only right, 2 only left, and an unchosen row (-1) neither way.
    for (const Row& row : rows())
        out.append(QVariantMap{{QStringLiteral("id"), row.id},
                               {QStringLiteral("label"), row.label},
                               {QStringLiteral("checked"), row.checked},
                               {QStringLiteral("position"), qlonglong(row.position)},
                               {QStringLiteral("canMoveLeft"), row.position > 0},
                               {QStringLiteral("canMoveRight"), row.checked && row.position + 1 < m_selected.size()}});
    return out;
}

void HistoryDataColumnsDialogState::setFilter(const QString& text)
{
    m_filter = text.trimmed().toLower();
    emit changed();
}

void HistoryDataColumnsDialogState::setChecked(const QString& id, bool checked)
{
    if (checked && !m_selected.contains(id)) {
        m_selected.append(id);
    } else if (!checked && m_selected.contains(id)) {
        // The last chosen column stays.
        if (m_selected.size() < 2)
            return;
        m_selected.removeAll(id);
    } else {
        return;
    }
    emit changed();
}

void HistoryDataColumnsDialogState::move(int from, int to)
{
    // Positions outside the selection are ignored, as QList::move() needs both to be valid.
    if (from < 0 || from >= m_selected.size() || to < 0 || to >= m_selected.size() || from == to)
        return;
    m_selected.move(from, to);
    emit changed();
}

void HistoryDataColumnsDialogState::reset()
{
    m_selected = HistoryDataPreferences::defaultColumns();
    // The widths go as well, whereas diagnosticPreset() swaps the ids and keeps them.
    m_widths.clear();
    emit changed();
}

void HistoryDataColumnsDialogState::diagnosticPreset()
{
    m_selected = HistoryDataPreferences::diagnosticPreset();
    emit changed();
}

HistoryDataPreferences HistoryDataColumnsDialogState::apply() const
{
    return {m_selected, m_widths};
}

} // namespace vantorel
