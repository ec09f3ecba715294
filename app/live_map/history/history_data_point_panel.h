#pragma once

#include "live_map/history/asset_history_screen.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The data point view: the selected record's summary and every tracker field it carries.
class HistoryDataPointPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY changed)
    Q_PROPERTY(bool hasRecord READ hasRecord NOTIFY changed)
    /// Rows as {label, value}.
    Q_PROPERTY(QVariantList summary READ summary NOTIFY changed)
    Q_PROPERTY(QVariantList trackerFields READ trackerFields NOTIFY changed)

public:
    explicit HistoryDataPointPanel(QObject* parent = nullptr);

    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);
    bool hasRecord() const { return record() != nullptr; }
    QVariantList summary() const;
    QVariantList trackerFields() const;

signals:
    void changed();

private:
    const AssetHistoryRecord* record() const;

    QPointer<AssetHistoryScreenState> m_screen;
    QMetaObject::Connection m_connection;
};

} // namespace vantorel
