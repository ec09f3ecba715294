#pragma once

#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_record_fields.h"

#include <QAbstractListModel>
#include <QObject>
#include <QVariantList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// The record selected on `screen`'s loaded history, or none.
const AssetHistoryRecord* selectedHistoryRecord(const AssetHistoryScreenState* screen);

/// Label and value rows for a field card. A new set of rows changes only the rows that differ
/// and adds or drops rows at the end, so a replay tick keeps the card's items and relays out only
/// the texts that changed.
class HistoryFieldRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by the panel states.")

public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole };

    explicit HistoryFieldRowsModel(QObject* parent = nullptr);

    const HistoryFieldRows& rows() const { return m_rows; }
    void setRows(const HistoryFieldRows& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    HistoryFieldRows m_rows;
};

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
    QMetaObject::Connection m_selectionConnection;
};

} // namespace vantorel
