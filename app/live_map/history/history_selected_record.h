#pragma once

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_record_fields.h"

#include <QObject>
#include <QVariantList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The record selected on `screen`'s loaded history, or none.
const AssetHistoryRecord* selectedHistoryRecord(const AssetHistoryScreenState* screen);

/// A view state that describes the record selected on a history screen; it tells its view on every
/// change of that screen.
class HistorySelectedRecordView : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY changed)

public:
    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);

signals:
    void changed();

protected:
    explicit HistorySelectedRecordView(QObject* parent = nullptr);

    const AssetHistoryRecord* record() const { return selectedHistoryRecord(m_screen); }
    /// Rows as {label, value} for a field card.
    static QVariantList rowList(const HistoryFieldRows& rows);

    QPointer<AssetHistoryScreenState> m_screen;

private:
    QMetaObject::Connection m_connection;
};

} // namespace vantorel
