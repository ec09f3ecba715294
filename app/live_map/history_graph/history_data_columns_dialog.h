#pragma once

#include "live_map/history_graph/history_data_preferences.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The "Data columns" dialog: which columns are chosen and in which order, with a field search;
/// Apply gives the chosen ids with the widths it was opened with (none after Reset).
class HistoryDataColumnsDialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the data list.")
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY changed)

public:
    HistoryDataColumnsDialogState(QList<HistoryDataColumn> available, const HistoryDataPreferences& preferences,
                                  QObject* parent = nullptr);

    struct Row
    {
        QString id;
        QString label;
        bool checked = false;
        /// Position in the whole selection, -1 when not chosen.
        qsizetype position = -1;
    };
    /// The chosen ids in order, then the other available ones; ids that name no column are
    /// left out (they stay chosen); with a filter only columns whose label and id hold it.
    QList<Row> rows() const;
    QVariantList rowsForView() const;
    const QStringList& selected() const { return m_selected; }

    QString filter() const { return m_filter; }
    void setFilter(const QString& text);
    Q_INVOKABLE void setChecked(const QString& id, bool checked);
    Q_INVOKABLE void move(int from, int to);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void diagnosticPreset();
    HistoryDataPreferences apply() const;

signals:
    void changed();

private:
    std::optional<HistoryDataColumn> columnFor(const QString& id) const;

    QList<HistoryDataColumn> m_available;
    QStringList m_selected;
    HistoryDataPreferences::Widths m_widths;
    QString m_filter;
};

} // namespace vantorel
