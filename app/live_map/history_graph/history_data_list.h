#pragma once

#include "core/one_shot.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_graph/history_data_columns.h"
#include "live_map/history_graph/history_data_columns_dialog.h"
#include "live_map/history_graph/history_data_preferences.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vantorel {

namespace history_data_text {
/// Local "YYYY-MM-DD HH:MM:SS.mmm", with three more digits when the microseconds are not 0.
QString dateText(HistoryTimeUs time, const QTimeZone& zone);
/// An integral value without a point, any other in its shortest exact form.
QString numberText(double value);
/// What a column shows for a record: raw platform text, never markup.
QString cellText(const HistoryDataColumn& column, const AssetHistoryRecord& record, const QTimeZone& zone);
/// The record as indented JSON: id, record_time (UTC, milliseconds), latitude, longitude and the
/// properties as received.
QString recordJson(const AssetHistoryRecord& record);
/// The lower-case text a search looks in: the two times, event, address, id, coordinates and
/// recordJson(), joined by blanks.
QString searchable(const AssetHistoryRecord& record, const QTimeZone& zone);
/// searchable() as UTF-8.
QByteArray searchableUtf8(const AssetHistoryRecord& record, const QTimeZone& zone);
/// Where `needle` first occurs in `text`, as std::string_view::find gives it, sixteen places at a
/// time: the search of every keystroke.
std::size_t findText(std::string_view text, std::string_view needle);
} // namespace history_data_text

class HistoryDataListState;

/// The table's rows in order, read in place from the list of records they sort: a search that
/// keeps most of a long history copies no record.
class HistoryDataRows
{
public:
    HistoryDataRows(const QList<AssetHistoryRecord>& records, const std::vector<qsizetype>& rows)
        : m_records(&records), m_rows(&rows)
    {
    }
    qsizetype size() const { return qsizetype(m_rows->size()); }
    bool isEmpty() const { return m_rows->empty(); }
    const AssetHistoryRecord& operator[](qsizetype row) const { return (*m_records)[(*m_rows)[std::size_t(row)]]; }

private:
    const QList<AssetHistoryRecord>* m_records;
    const std::vector<qsizetype>* m_rows;
};

/// The sorted rows of the data table: one row per record, its cells in the visible columns.
class HistoryDataRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        CellsRole = Qt::UserRole + 1,
        RecordIndexRole,
        SelectedRole,
    };

    explicit HistoryDataRowsModel(HistoryDataListState& state);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset();
    void selectionChanged();

private:
    HistoryDataListState& m_state;
};

/// What the data list works out of a history before it shows it: the column catalogue and the
/// records in the list's first order (by time, oldest first). Pure; made on the thread pool for
/// the history screen.
struct HistoryDataListWork
{
    QList<HistoryDataColumn> columns;
    QList<qsizetype> order;

    static HistoryDataListWork of(const AssetHistory& history);
};

/// The raw data table of one history: the column catalogue, the account's column preferences
/// (loaded once, saved after every change in the order made), the search, the sort and the
/// status line.
class HistoryDataListState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history screen for its data list.")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY rowsChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY rowsChanged)
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY rowsChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)
    Q_PROPERTY(QVariantList columns READ columnsForView NOTIFY columnsChanged)
    Q_PROPERTY(double tableWidth READ tableWidth NOTIFY columnsChanged)
    Q_PROPERTY(QAbstractItemModel* rows READ rows CONSTANT)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY selectionChanged)

public:
    using NamespaceReader = std::function<QCoro::Task<std::optional<QString>>()>;
    static constexpr double maxDragWidth = 1200;

    HistoryDataListState(AssetHistory history, NamespaceReader readNamespace,
                         HistoryDataPreferencesStore::SupportDirectory supportDirectory, QObject* parent = nullptr);
    /// The same with the catalogue and first order of `history` already worked out.
    HistoryDataListState(AssetHistory history, HistoryDataListWork work, NamespaceReader readNamespace,
                         HistoryDataPreferencesStore::SupportDirectory supportDirectory, QObject* parent = nullptr);
    /// Ends the list's loads and saves however long the account reader takes: their waits for it
    /// end with none, and its late answer reaches nothing.
    ~HistoryDataListState() override;

    /// The loads and saves of every list that have not ended yet.
    static int runningSteps();

    /// Reads the namespace once and starts loading the preferences.
    void start();
    void setHistory(AssetHistory history);
    /// A new history with its catalogue and first order already worked out.
    void setHistory(AssetHistory history, HistoryDataListWork work);
    /// Only these records (none: all of the history's).
    void setRecords(std::optional<QList<AssetHistoryRecord>> records);
    void setZone(QTimeZone zone);
    void setSelectedRecord(std::optional<AssetHistoryRecord> record);
    /// Called with the record of a tapped row.
    std::function<void(const AssetHistoryRecord&)> onSelectRecord;
    std::function<void()> onToggleExpanded;

    const AssetHistory& history() const { return m_history; }
    const QList<HistoryDataColumn>& available() const { return m_available; }
    const HistoryDataPreferences& preferences() const { return m_preferences; }
    int preferenceGeneration() const { return m_generation; }
    QList<HistoryDataColumn> visibleColumns() const;
    double columnWidth(const HistoryDataColumn& column) const;
    double tableWidth() const;

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    /// Another view was chosen: no search, sorted by time, oldest first. Columns and widths are
    /// the account's and stay.
    void forgetViewState();
    QString sortColumnId() const { return m_sortColumn; }
    bool descending() const { return m_descending; }
    HistoryDataColumn sortColumn() const;

    /// The filtered and sorted records (sorted again only when the source, query or sort
    /// changed); valid until the records shown change.
    HistoryDataRows sortedRecords();
    /// How many sorts have run (a new query with the same sort runs none).
    int sortRuns() const { return m_sortRuns; }
    QString statusText();
    bool noMatch();
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractItemModel* rows() { return m_rows; }
    int selectedRow();
    const QTimeZone& zone() const { return m_zone; }

    QVariantList columnsForView() const;
    /// The history's position of a record of the sorted list.
    qsizetype sourceIndex(qsizetype row);

    Q_INVOKABLE void sortBy(const QString& id);
    Q_INVOKABLE void moveColumn(const QString& fromId, const QString& toId);
    /// One drag update of a column's resize grip: the width moves by `delta`, unsaved.
    Q_INVOKABLE void resizeColumn(const QString& id, double delta);
    /// The end or cancel of a resize drag.
    Q_INVOKABLE void finishResize();
    Q_INVOKABLE void selectRow(int row);
    Q_INVOKABLE void toggleExpanded();
    Q_INVOKABLE QString cellText(int row, const QString& columnId);
    Q_INVOKABLE QString columnLabel(const QString& columnId) const;
    Q_INVOKABLE QString recordJson(int row);
    /// Puts text on the clipboard (a cell's value or a record's JSON).
    Q_INVOKABLE void copyText(const QString& text);
    /// A "Data columns" dialog over the catalogue and the current preferences (owned by this).
    Q_INVOKABLE vantorel::HistoryDataColumnsDialogState* openColumns();
    /// Its Apply: the chosen columns adopted and saved.
    Q_INVOKABLE void applyColumns(vantorel::HistoryDataColumnsDialogState* dialog);

    /// The new preferences shown (normalised) and, unless told not to, a save queued.
    void changePreferences(const HistoryDataPreferences& preferences, bool save = true);

signals:
    void rowsChanged();
    void columnsChanged();
    void expandedChanged();
    void selectionChanged();
    /// A queued save has ended, written or not.
    void saveEnded();
    /// The stored preferences were loaded and shown.
    void preferencesLoaded();

private:
    void useWork(HistoryDataListWork work);
    HistoryDataPreferences normalisedPreferences(const HistoryDataPreferences& preferences) const;
    /// One read of the account namespace through the reader, settled with none when the list goes
    /// first.
    OneShot<std::optional<QString>> readNamespace();
    QCoro::Task<> loadPreferences();
    void queueSave();
    QCoro::Task<> saveAfter(std::shared_ptr<OneShot<>> previous, std::shared_ptr<OneShot<>> done,
                            HistoryDataPreferences preferences);
    std::optional<HistoryDataColumn> columnFor(const QString& id) const;
    const QList<AssetHistoryRecord>& source() const;
    void ensureSearchText();
    void rowsReset();

    AssetHistory m_history;
    std::optional<QList<AssetHistoryRecord>> m_records;
    NamespaceReader m_readNamespace;
    // Shared with the loads and saves, which may end after the list.
    std::shared_ptr<const HistoryDataPreferencesStore> m_store;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    HistoryDataPreferences m_preferences;
    QList<HistoryDataColumn> m_available;
    QString m_query;
    static inline const QString defaultSortColumn = QStringLiteral("time");
    QString m_sortColumn = defaultSortColumn;
    bool m_descending = false;
    bool m_expanded = false;
    int m_generation = 0;
    std::optional<OneShot<std::optional<QString>>> m_namespace;
    std::vector<OneShot<std::optional<QString>>> m_reads; // the reads not answered yet
    std::shared_ptr<OneShot<>> m_saveTail;
    std::optional<AssetHistoryRecord> m_selected;

    // Search text: every record's lower-cased text, one after another, built on the first search.
    QByteArray m_searchText;
    std::vector<qsizetype> m_searchStarts;
    // The last sort.
    struct SortKey
    {
        const void* source = nullptr;
        qsizetype sourceSize = -1;
        QString query;
        QString column;
        bool descending = false;
        bool operator==(const SortKey&) const = default;
    };
    std::optional<SortKey> m_sortKey;
    struct OrderKey
    {
        const void* source = nullptr;
        qsizetype sourceSize = -1;
        QString column;
        bool descending = false;
        bool operator==(const OrderKey&) const = default;
    };
    std::optional<OrderKey> m_orderKey;
    QList<qsizetype> m_order;
    std::vector<qsizetype> m_sorted; // places in the records shown
    std::vector<qsizetype> m_sortedSource;
    int m_sortRuns = 0;
    HistoryDataRowsModel* m_rows;
};

} // namespace vantorel
