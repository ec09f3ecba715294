#pragma once

#include "live_map/history/history_selected_record.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The asset details view: what the asset is, what the loaded history holds and where the
/// selected record was. Rows are {label, value}, in the order shown.
class HistoryAssetDetailsPanel : public vantorel::HistorySelectedRecordView
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList assetRows READ assetRows NOTIFY changed)
    Q_PROPERTY(QVariantList historyRows READ historyRows NOTIFY changed)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    Q_PROPERTY(QVariantList locationRows READ locationRows NOTIFY changed)
    /// The same rows for the view's cards, kept up to date.
    Q_PROPERTY(vantorel::HistoryFieldRowsModel* assetModel READ assetModel CONSTANT)
    Q_PROPERTY(vantorel::HistoryFieldRowsModel* historyModel READ historyModel CONSTANT)
    Q_PROPERTY(vantorel::HistoryFieldRowsModel* locationModel READ locationModel CONSTANT)

public:
    explicit HistoryAssetDetailsPanel(QObject* parent = nullptr);

    QVariantList assetRows() const;
    QVariantList historyRows() const;
    bool hasRecord() const { return record() != nullptr; }
    QVariantList locationRows() const;
    HistoryFieldRowsModel* assetModel() { return &m_asset; }
    HistoryFieldRowsModel* historyModel() { return &m_history; }
    HistoryFieldRowsModel* locationModel() { return &m_location; }

private:
    HistoryFieldRows assetFields() const;
    HistoryFieldRows historyFields() const;
    HistoryFieldRows locationFields() const;
    void syncModels();

    HistoryFieldRowsModel m_asset;
    HistoryFieldRowsModel m_history;
    HistoryFieldRowsModel m_location;
};

} // namespace vantorel
