#pragma once

#include "live_map/history/history_selected_record.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The data point view: the selected record's summary and every tracker field it carries.
class HistoryDataPointPanel : public HistorySelectedRecordView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    /// Rows as {label, value}.
    Q_PROPERTY(QVariantList summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList trackerFields READ trackerFields NOTIFY changed)
    /// The same rows for the view's cards, kept up to date.
    Q_PROPERTY(vantorel::HistoryFieldRowsModel* summaryModel READ summaryModel CONSTANT)
    Q_PROPERTY(vantorel::HistoryFieldRowsModel* trackerFieldsModel READ trackerFieldsModel CONSTANT)

public:
    explicit HistoryDataPointPanel(QObject* parent = nullptr);

    bool hasRecord() const { return record() != nullptr; }
    QVariantList summary() const;
    QVariantList trackerFields() const;
    HistoryFieldRowsModel* summaryModel() { return &m_summary; }
    HistoryFieldRowsModel* trackerFieldsModel() { return &m_trackerFields; }

private:
    HistoryFieldRows summaryRows() const;
    HistoryFieldRows trackerFieldRows() const;
    void syncModels();

    HistoryFieldRowsModel m_summary;
    HistoryFieldRowsModel m_trackerFields;
};

} // namespace vantorel
