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

/// One row place of a field card, as its item reads it. A place keeps its object, which tells a
/// changed text itself, so the card's texts bind to C++ strings and a replay tick writes no
/// script value; a place the current rows do not use is hidden and empty.
class HistoryFieldRow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by its rows model.")
    Q_PROPERTY(QString label READ label NOTIFY labelChanged FINAL)
    Q_PROPERTY(QString value READ value NOTIFY valueChanged FINAL)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged FINAL)

public:
    explicit HistoryFieldRow(QObject* parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    bool shown() const { return m_shown; }
    void set(const QString& label, const QString& value, bool shown);

signals:
    void labelChanged();
    void valueChanged();
    void shownChanged();

private:
    QString m_label;
    QString m_value;
    bool m_shown = false;
};

/// Label and value rows for a field card. A new set of rows changes only the places that differ;
/// places are never removed while the model lives: rows past the end of a shorter set are hidden
/// (`shown` false, empty texts) and shown again by a longer one, and only rows past every place
/// used so far are inserted. So a replay tick keeps the card's items, even between records with
/// different numbers of fields, and relays out only the texts that changed.
class HistoryFieldRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Kept by the panel states.")

public:
    /// `entry` is the place's `HistoryFieldRow`, the same object for the model's life.
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, ShownRole, EntryRole };

    explicit HistoryFieldRowsModel(QObject* parent = nullptr);

    /// The rows shown, in order: the first places.
    const HistoryFieldRows& rows() const { return m_rows; }
    void setRows(const HistoryFieldRows& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    HistoryFieldRows m_rows;
    /// One per place, children of the model.
    QList<HistoryFieldRow*> m_entries;
};

/// A view state that describes the record selected on a history screen; it tells its view on every
/// change of that screen. Subclasses name it with its namespace: Qt 6.4's type registrar loses an
/// unqualified base, and QML bindings to a type without its base are not compiled.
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
