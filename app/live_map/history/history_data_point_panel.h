#pragma once

#include "live_map/history/history_selected_record.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The data point view: the selected record's summary and every tracker field it carries.
class HistoryDataPointPanel : public vantorel::HistorySelectedRecordView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed FINAL)
    /// Rows as {label, value}.
    Q_PROPERTY(QVariantList summary READ summary NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList trackerFields READ trackerFields NOTIFY changed FINAL)
    /// The same rows for the view's cards, kept up to date.
    Q_PROPERTY(vantorel::HistoryFieldRowsModel* summaryModel READ summaryModel CONSTANT FINAL)
    Q_PROPERTY(vantorel::HistoryFieldRowsModel* trackerFieldsModel READ trackerFieldsModel CONSTANT FINAL)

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
