#pragma once

#include "asset_control/asset_control_history_models.h"
#include "core/keyed_list_model.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vantorel {

namespace achistory {

/// An instant as the history writes it: local time, DD/MM/YYYY HH:MM:SS.
QString time(const QDateTime& at);
/// What a device-log cell shows for `column` of `record`.
QString deviceValue(const AssetControlDeviceLogRecord& record, const AssetControlDeviceLogColumn& column);
/// A column's heading: its label, but "Device / GPS time" for the device's own time.
QString heading(const AssetControlDeviceLogColumn& column);
/// The change was made by the platform itself, not by a person.
bool systemChange(const AssetControlChange& change);
QString changeTitle(const AssetControlChange& change);
QString changeMeta(const AssetControlChange& change);

} // namespace achistory

/// One change card: its texts worked out once when the change arrives.
class AssetControlChangeItem
{
    Q_GADGET
    Q_PROPERTY(QString changeId MEMBER changeId)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString meta MEMBER meta)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(bool legacy MEMBER legacy)
    Q_PROPERTY(bool truncated MEMBER truncated)
    Q_PROPERTY(bool system MEMBER system)
    /// Each touched field: label, before, after, added and removed ("" when nothing was).
    Q_PROPERTY(QVariantList entries MEMBER entries)
    Q_PROPERTY(QStringList files MEMBER files)

public:
    QString changeId;
    QString title;
    QString meta;
    QString source;
    bool legacy = false;
    bool truncated = false;
    bool system = false;
    QVariantList entries;
    QStringList files;

    static AssetControlChangeItem of(const AssetControlChange& change);
    const QString& key() const { return changeId; }
    friend bool operator==(const AssetControlChangeItem&, const AssetControlChangeItem&) = default;
};

using AssetControlChangeItems = KeyedListModel<AssetControlChangeItem>;

/// The device log as a table: "Recorded", then the shown columns in page order; a row per
/// loaded record. Cells are worked out when a view asks for them, so thousands of records cost
/// only the rows on screen.
class AssetControlDeviceLogTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Roles {
        KeyRole = Qt::UserRole + 1,
        RecordIdRole
    };

    using QAbstractTableModel::QAbstractTableModel;

    /// The records and the columns shown; records only added at the end are one insertion.
    void show(const QList<AssetControlDeviceLogRecord>& records, const QList<AssetControlDeviceLogColumn>& columns);
    void clear();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// The text of one cell.
    Q_INVOKABLE QString cell(int row, int column) const;
    Q_INVOKABLE QString headingAt(int column) const;
    Q_INVOKABLE QString headingTipAt(int column) const;
    /// The cell's key: "asset-control-device-recorded-" or "-value-" with the record and column.
    Q_INVOKABLE QString keyAt(int row, int column) const;

private:
    QList<AssetControlDeviceLogRecord> m_records;
    QList<AssetControlDeviceLogColumn> m_columns;
};

} // namespace vantorel
