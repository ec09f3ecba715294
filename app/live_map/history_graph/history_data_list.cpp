/*
 * Backs the raw data table of an asset's history: it turns records into cell, search and JSON
 * texts, and filters and sorts them for a list model. The model, the selection, the status text
 * and the cell lookups read their rows through sortedRecords(), which caches its result under a
 * key of source, query and sort. A new history, subset, zone, query or sort ends in rowsReset(),
 * which makes the views read again. Preferences load and save in coroutines that can outlive the
 * list, so these hold a QPointer to it and share the store; start() begins the load.
 */
#include "live_map/history_graph/history_data_list.h"

#include "core/debug_log.h"
#include "core/json.h"
#include "core/pool_chunks.h"
#include "live_map/history_replay/history_csv_export.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <numeric>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vantorel {

namespace {

// The dash stands for a value that is missing or of the wrong type, noFix for one that needs a
// position the record lacks.
const QString dash = QStringLiteral("—");
const QString noFix = QStringLiteral("No GPS fix");
constexpr QStringView logTag = u"[VN-HISTORY]";

QString fixedFive(double value)
{
    return QString::number(value, 'f', 5);
}

// Shows a flag only when it is a JSON boolean: a missing key, a text such as "true" or the number
// 1 gives the dash.
QString reportedFlag(const Json& properties, const char* key)
{
    const auto found = properties.is_object() ? properties.find(key) : properties.end();
    if (found == properties.end() || !found->is_boolean())
        return dash;
    return found->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

namespace history_data_text {

namespace {

/// `time` as YYYY-MM-DD, `separator`, HH:MM:SS.mmm into `text`; its length. Written by hand: a
/// format string costs more than the zone lookup, and a search text needs three a record.
int writeDateTime(char (&text)[40], const QDateTime& time, char separator)
{
    // For a four-digit year the result is 23 characters, so the 40 bytes still have room for the
    // three digits dateText() adds and the closing null.
    const QDate day = time.date();
    const QTime clock = time.time();
    return std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d.%03d", day.year(), day.month(), day.day(),
                         separator, clock.hour(), clock.minute(), clock.second(), clock.msec());
}

} // namespace

QString dateText(HistoryTimeUs time, const QTimeZone& zone)
{
    char text[40];
    int size = writeDateTime(text, historyDateTime(time).toTimeZone(zone), ' ');
    // C++ keeps the sign in a remainder, so a time before the epoch needs the shift: -1 gives -1,
    // then 999, while 1234567 gives 567. A remainder of 0 is left out, which leaves three decimals
    // instead of six.
    const qint64 micros = ((time % 1000) + 1000) % 1000;
    if (micros != 0)
        size += std::snprintf(text + size, sizeof text - std::size_t(size), "%03d", int(micros));
    return QString::fromLatin1(text, size);
}

QString numberText(double value)
{
    // Whole numbers are shown without decimals, 12.0 as 12. The bound keeps the cast well inside
    // qint64; fractions, huge values, infinities and NaN take the CSV form.
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    return history_csv::numberText(value);
}

// A raw column is resolved by its key path, a built-in one by its id; an id that matches none of
// the cases ends at the last dash.
QString cellText(const HistoryDataColumn& column, const AssetHistoryRecord& record, const QTimeZone& zone)
{
    if (column.rawPath) {
        // value points into properties, so this local must live until the text is made.
        const Json properties = record.properties();
        const Json* value = history_data_columns::rawValue(properties, *column.rawPath);
        if (!value)
            return dash;
        // A string is shown without its JSON quotes and anything else as JSON text, so a key that
        // is present with null reads null and not the dash.
        if (value->is_string())
            return jsonQString(value->get<std::string>());
        return jsonQString(value->dump());
    }
    const QString& id = column.id;
    // Latitude and longitude are dereferenced below only when this is true.
    const bool fix = record.hasPosition();
    if (id == u"time")
        return dateText(record.time, zone);
    if (id == u"speed")
        return record.speed ? numberText(*record.speed) + QStringLiteral(" km/h") : dash;
    if (id == u"event") {
        const QString label = record.eventLabel();
        return label.isEmpty() ? dash : label;
    }
    if (id == u"address")
        return record.address().value_or(dash);
    // Five decimals for reading, 1.5 as 1.50000; the latitude and longitude columns use the CSV
    // number form instead.
    if (id == u"coordinates")
        return fix ? fixedFive(*record.latitude) + QStringLiteral(", ") + fixedFive(*record.longitude) : noFix;
    if (id == u"id")
        return record.id.value_or(dash);
    if (id == u"hasGps")
        return fix ? QStringLiteral("Valid GPS fix") : noFix;
    if (id == u"latitude")
        return fix ? history_csv::numberText(*record.latitude) : noFix;
    if (id == u"longitude")
        return fix ? history_csv::numberText(*record.longitude) : noFix;
    if (id == u"deviceTime" || id == u"ignition" || id == u"movement") {
        const Json properties = record.properties();
        if (id == u"ignition")
            return reportedFlag(properties, "ignition_input_status");
        if (id == u"movement")
            return reportedFlag(properties, "movement_trip_status");
        if (!properties.is_object())
            return dash;
        const std::optional<HistoryTimeUs> device = history_data_columns::measuredDeviceTime(properties);
        return device ? dateText(*device, zone) : dash;
    }
    return dash;
}

namespace {

/// recordJson() as UTF-8.
std::string recordJsonText(const AssetHistoryRecord& record)
{
    // The ordered object keeps the keys in the order they are set here, where the library's
    // default object sorts them.
    OrderedJson json = OrderedJson::object();
    json["id"] = record.id ? OrderedJson(record.id->toStdString()) : OrderedJson(nullptr);
    // The time is written to the millisecond; the microseconds that dateText() would show are left
    // out.
    char time[40];
    const int size = writeDateTime(time, historyDateTime(record.time), 'T');
    json["record_time"] = std::string(time, std::size_t(size)) + 'Z';
    json["latitude"] = record.latitude ? OrderedJson(*record.latitude) : OrderedJson(nullptr);
    json["longitude"] = record.longitude ? OrderedJson(*record.longitude) : OrderedJson(nullptr);
    const QByteArray& properties = record.propertiesText();
    // With exceptions off, text that is not JSON gives a discarded value. An empty object takes
    // its place, so the record still gets a text.
    json["properties"] = OrderedJson::parse(properties.cbegin(), properties.cend(), nullptr, false);
    if (json["properties"].is_discarded())
        json["properties"] = OrderedJson::object();
    return json.dump(2);
}

} // namespace

QString recordJson(const AssetHistoryRecord& record)
{
    return jsonQString(recordJsonText(record));
}

// Position of the first match, or npos, just as string_view::find gives it. Needles of one byte or
// none, and texts shorter than the needle, go straight to find().
std::size_t findText(std::string_view text, std::string_view needle)
{
    const std::size_t k = needle.size();
    if (k < 2 || text.size() < k)
        return text.find(needle);
#ifdef __SSE2__
    // Sixteen places are tested at once for the needle's first and last byte; only where both
    // match are the bytes between compared.
    const __m128i first = _mm_set1_epi8(needle.front());
    const __m128i last = _mm_set1_epi8(needle.back());
    const char* const base = text.data();
    std::size_t at = 0;
    // Both loads read 16 bytes, the second from k - 1 further on, so the bound keeps it inside the
    // text. With 20 bytes and a needle of 3, place 0 passes (18 <= 20) and 16 does not (34).
    for (; at + k - 1 + 16 <= text.size(); at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
        const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at + k - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first),
                                                                 _mm_cmpeq_epi8(ends, last))));
        while (mask != 0) {
            // Bits are taken from the lowest up, so the first place that matches is the earliest
            // in the block.
            const std::size_t place = at + std::size_t(std::countr_zero(mask));
            // The first and last byte already match. For a needle of two, k - 2 is 0 and the
            // comparison succeeds at once.
            if (std::memcmp(base + place + 1, needle.data() + 1, k - 2) == 0)
                return place;
            // Clears the lowest set bit, 0b1100 to 0b1000, so the next candidate comes up.
            mask &= mask - 1;
        }
    }
    // The tail the blocks did not cover. A match that begins before at would have been returned
    // already, so searching from there loses none.
    const std::size_t rest = text.substr(at).find(needle);
    return rest == std::string_view::npos ? rest : at + rest;
#else
    return text.find(needle);
#endif
}

// The text a query is matched against, in lower case because sortedRecords() lowers the query too.
// The record time comes first for the quick test of a record's start made there; another order
// would find the same records more slowly.
QByteArray searchableUtf8(const AssetHistoryRecord& record, const QTimeZone& zone)
{
    const std::string json = recordJsonText(record);
    QByteArray out;
    out.reserve(qsizetype(json.size()) + 160);
    for (const QString& part : {dateText(record.time, zone), dateText(record.deviceTime(), zone), record.eventLabel(),
                                record.address().value_or(QString()), record.id.value_or(QString()),
                                record.latitude ? history_csv::numberText(*record.latitude) : QString(),
                                record.longitude ? history_csv::numberText(*record.longitude) : QString()}) {
        out += part.toUtf8();
        // The space keeps the end of one part and the start of the next from reading as one word.
        out += ' ';
    }
    out.append(json.data(), qsizetype(json.size()));
    // Nearly every record is ASCII, lowered in place; any other goes through Unicode's rules.
    for (char& c : out) {
        // One byte of 0x80 or more sends the whole text through QString. The letters lowered
        // before it do no harm, as lowering them again changes nothing.
        if (uchar(c) >= 0x80)
            return QString::fromUtf8(out).toLower().toUtf8();
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return out;
}

QString searchable(const AssetHistoryRecord& record, const QTimeZone& zone)
{
    return QString::fromUtf8(searchableUtf8(record, zone));
}

} // namespace history_data_text

// ---- Rows ----------------------------------------------------------------------------------

HistoryDataRowsModel::HistoryDataRowsModel(HistoryDataListState& state)
    : QAbstractListModel(&state), m_state(state)
{ }

int HistoryDataRowsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and the rows of this flat list have no children.
    return parent.isValid() ? 0 : int(m_state.sortedRecords().size());
}

QVariant HistoryDataRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_state.sortedRecords().size()))
        return {};
    switch (role) {
    // One role carries the whole row, its cells in the order of visibleColumns(), so a change of
    // columns needs reset() as well.
    case CellsRole: {
        QStringList cells;
        const AssetHistoryRecord& record = m_state.sortedRecords()[index.row()];
        for (const HistoryDataColumn& column : m_state.visibleColumns())
            cells.append(history_data_text::cellText(column, record, m_state.zone()));
        return cells;
    }
    case RecordIndexRole:
        return qlonglong(m_state.sourceIndex(index.row()));
    case SelectedRole:
        return index.row() == m_state.selectedRow();
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryDataRowsModel::roleNames() const
{
    return {{CellsRole, "cells"}, {RecordIndexRole, "recordIndex"}, {SelectedRole, "selected"}};
}

// Called once the state has changed. The model keeps no rows of its own, so the empty reset serves
// only to make views ask again.
void HistoryDataRowsModel::reset()
{
    beginResetModel();
    endResetModel();
}

// Refreshes the mark on all rows, because the row marked before is not known here. Without rows
// there is no valid index range to report.
void HistoryDataRowsModel::selectionChanged()
{
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

// ---- State ---------------------------------------------------------------------------------

namespace {

int runningListSteps = 0;

/// Counts one load or save of a list while its coroutine runs.
struct RunningStep
{
    // Tied to the coroutine's frame, so the count goes down on every way out, co_return and
    // exceptions included.
    RunningStep() { ++runningListSteps; }
    ~RunningStep() { --runningListSteps; }
    RunningStep(const RunningStep&) = delete;
    RunningStep& operator=(const RunningStep&) = delete;
};

} // namespace

// Needs no list, only the history. The order holds positions in this history's records, so the
// work must be handed over with the same history. "time" is a built-in id, so the optional holds a
// column.
HistoryDataListWork HistoryDataListWork::of(const AssetHistory& history)
{
    return {historyDataColumns(history),
            historyDataSortedOrder(history.records(), *historyDataColumnFromId(QStringLiteral("time")), false)};
}

// The history is copied on, not moved: the columns are computed from it in the same argument list,
// whose order of evaluation is not fixed. The empty order leaves the sorting to sortedRecords().
HistoryDataListState::HistoryDataListState(AssetHistory history, NamespaceReader readNamespace,
                                           HistoryDataPreferencesStore::SupportDirectory supportDirectory,
                                           QObject* parent)
    : HistoryDataListState(history, HistoryDataListWork{historyDataColumns(history), {}}, std::move(readNamespace),
                           std::move(supportDirectory), parent)
{ }

HistoryDataListState::HistoryDataListState(AssetHistory history, HistoryDataListWork work,
                                           NamespaceReader readNamespace,
                                           HistoryDataPreferencesStore::SupportDirectory supportDirectory,
                                           QObject* parent)
    : QObject(parent)
    , m_history(std::move(history))
    , m_readNamespace(std::move(readNamespace))
    , m_store(std::make_shared<const HistoryDataPreferencesStore>(std::move(supportDirectory)))
    , m_rows(nullptr)
{
    m_rows = new HistoryDataRowsModel(*this);
    useWork(std::move(work));
}

HistoryDataListState::~HistoryDataListState()
{
    // A host's reader may answer late or never (a history tab's account check can outlive the
    // tab). The loads and saves waiting for it resume from the event loop, find the list gone
    // and end; the reader's own answer, whenever it comes, is then ignored.
    for (const OneShot<std::optional<QString>>& read : m_reads)
        read.set(std::nullopt);
}

int HistoryDataListState::runningSteps()
{
    return runningListSteps;
}

OneShot<std::optional<QString>> HistoryDataListState::readNamespace()
{
    // Settled reads no longer need the destructor to end them, so they are dropped before the new
    // one joins.
    std::erase_if(m_reads, [](const OneShot<std::optional<QString>>& read) { return read.isSettled(); });
    // No context: its waiters must still resume, and end, once the list is gone.
    const OneShot<std::optional<QString>> read;
    // Copies of a OneShot share one result: setting it in the coroutine below or in the destructor
    // resumes whoever awaits the returned copy.
    m_reads.push_back(read);
    // A reader that fails gives none.
    [](NamespaceReader reader, OneShot<std::optional<QString>> result) -> QCoro::Task<> {
        // The lambda captures nothing, since captures would end with the lambda object while the
        // coroutine is still waiting. Its parameters live in the coroutine's frame. Without a
        // reader the result is none.
        std::optional<QString> value;
        try {
            if (reader) {
                auto reading = reader();
                value = co_await reading;
            }
        } catch (...) {
            value.reset();
        }
        result.set(value);
    }(m_readNamespace, read);
    return read;
}

void HistoryDataListState::start()
{
    if (m_namespace)
        return;
    // Read once for the loads; each save reads it again.
    m_namespace = readNamespace();
    // Must follow the line above, as it dereferences m_namespace before it first waits.
    loadPreferences();
}

void HistoryDataListState::setHistory(AssetHistory history)
{
    if (history.sameAs(m_history))
        return;
    // Computed in a step of its own, before history is moved from.
    QList<HistoryDataColumn> columns = historyDataColumns(history);
    setHistory(std::move(history), HistoryDataListWork{std::move(columns), {}});
}

void HistoryDataListState::setHistory(AssetHistory history, HistoryDataListWork work)
{
    if (history.sameAs(m_history))
        return;
    m_history = std::move(history);
    m_searchText.clear();
    m_searchStarts.clear();
    m_sortKey.reset();
    m_orderKey.reset();
    // Comes after the resets because it may set m_orderKey for the order it was given; a later
    // reset would throw that order away.
    useWork(std::move(work));
    emit columnsChanged();
    rowsReset();
}

void HistoryDataListState::useWork(HistoryDataListWork work)
{
    m_available = std::move(work.columns);
    // Normalising reads m_available, so the new columns must be in place first.
    m_preferences = normalisedPreferences(m_preferences);
    // The first order is the one the list opens with (none when it was not made); any other sort
    // or a record subset makes its own.
    const QList<AssetHistoryRecord>& records = m_history.records();
    // The empty order passed when none was made fails this test unless there are no records, and
    // sortedRecords() then sorts by itself.
    if (work.order.size() == records.size()) {
        m_order = std::move(work.order);
        m_orderKey = OrderKey{records.constData(), records.size(), defaultSortColumn, false};
    }
}

// Limits the table to a subset, or with none shows the whole history again. An empty list is a
// subset too and shows no rows. The search texts stay, as they cover the history and not the
// subset.
void HistoryDataListState::setRecords(std::optional<QList<AssetHistoryRecord>> records)
{
    m_records = std::move(records);
    rowsReset();
}

void HistoryDataListState::setZone(QTimeZone zone)
{
    m_zone = std::move(zone);
    // The search texts hold dates written in the zone, so they must be made anew, and the same
    // query may then match other records.
    m_searchText.clear();
    m_searchStarts.clear();
    m_sortKey.reset();
    m_orderKey.reset();
    rowsReset();
}

// The record is kept apart from the rows: one that a query hides stays selected, and selectedRow()
// finds it again once it is shown.
void HistoryDataListState::setSelectedRecord(std::optional<AssetHistoryRecord> record)
{
    m_selected = std::move(record);
    m_rows->selectionChanged();
    emit selectionChanged();
}

HistoryDataPreferences HistoryDataListState::normalisedPreferences(const HistoryDataPreferences& preferences) const
{
    const HistoryDataPreferences result = preferences.normalized(m_available);
    // columnFor() also resolves raw ids whose path this history lacks, so such a column counts
    // here and does not bring in the defaults.
    for (const QString& id : result.columns())
        if (columnFor(id))
            return result;
    // None of them names a column here: the defaults first, the stored ones kept after them.
    return {HistoryDataPreferences::defaultColumns() + result.columns(), result.widths()};
}

std::optional<HistoryDataColumn> HistoryDataListState::columnFor(const QString& id) const
{
    for (const HistoryDataColumn& column : m_available)
        if (column.id == id)
            return column;
    return historyDataColumnFromId(id);
}

// The chosen columns in their own order. An id that names none is skipped but stays in the
// preferences; if nothing is left, the defaults show.
QList<HistoryDataColumn> HistoryDataListState::visibleColumns() const
{
    QList<HistoryDataColumn> out;
    for (const QString& id : m_preferences.columns())
        if (std::optional<HistoryDataColumn> column = columnFor(id))
            out.append(std::move(*column));
    if (out.isEmpty())
        for (const QString& id : HistoryDataPreferences::defaultColumns())
            out.append(*historyDataColumnFromId(id));
    return out;
}

double HistoryDataListState::columnWidth(const HistoryDataColumn& column) const
{
    return m_preferences.width(column.id).value_or(column.width);
}

double HistoryDataListState::tableWidth() const
{
    double sum = 0;
    for (const HistoryDataColumn& column : visibleColumns())
        sum += columnWidth(column);
    return sum;
}

QVariantList HistoryDataListState::columnsForView() const
{
    QVariantList out;
    for (const HistoryDataColumn& column : visibleColumns()) {
        QString title = column.label;
        if (column.id == m_sortColumn)
            title += m_descending ? QStringLiteral(" ↓") : QStringLiteral(" ↑");
        out.append(QVariantMap{{QStringLiteral("id"), column.id},
                               {QStringLiteral("label"), column.label},
                               {QStringLiteral("title"), title},
                               {QStringLiteral("width"), columnWidth(column)},
                               {QStringLiteral("minWidth"), column.minWidth}});
    }
    return out;
}

QCoro::Task<> HistoryDataListState::loadPreferences()
{
    const RunningStep running;
    // What the coroutine needs is copied before the first wait, while the list is sure to exist.
    // After each wait self is tested before a member is touched.
    const int generation = m_generation;
    QPointer<HistoryDataListState> self(this);
    const std::shared_ptr<const HistoryDataPreferencesStore> store = m_store;
    const OneShot<std::optional<QString>> pending = *m_namespace;
    try {
        const std::optional<QString> accountNamespace = co_await pending;
        if (!self || !accountNamespace)
            co_return;
        auto loading = store->load(*accountNamespace);
        const std::optional<HistoryDataPreferences> loaded = co_await loading;
        // A change the user made meanwhile wins.
        if (!self || m_generation != generation || !loaded)
            co_return;
        m_preferences = normalisedPreferences(*loaded);
        emit columnsChanged();
        m_rows->reset();
        emit preferencesLoaded();
    } catch (...) {
        // The defaults stay; nothing is shown.
    }
}

void HistoryDataListState::changePreferences(const HistoryDataPreferences& preferences, bool save)
{
    // Tells a load still under way to drop its result, since loadPreferences() compares the
    // generation it began with.
    ++m_generation;
    m_preferences = normalisedPreferences(preferences);
    emit columnsChanged();
    m_rows->reset();
    if (save)
        queueSave();
}

void HistoryDataListState::queueSave()
{
    // No context: a save queued behind this one must still get its turn, and end, once the
    // list is gone.
    auto done = std::make_shared<OneShot<>>();
    // The old tail is passed by value before done replaces it. Of two saves queued on a fresh
    // list, the first has nothing to wait for and starts at once; the second waits for the first
    // one's done.
    saveAfter(m_saveTail, done, m_preferences);
    m_saveTail = done;
}

// The parameters are taken by value because the coroutine goes on after queueSave() has returned,
// when references to its locals would dangle.
QCoro::Task<> HistoryDataListState::saveAfter(std::shared_ptr<OneShot<>> previous, std::shared_ptr<OneShot<>> done,
                                              HistoryDataPreferences preferences)
{
    const RunningStep running;
    QPointer<HistoryDataListState> self(this);
    const std::shared_ptr<const HistoryDataPreferencesStore> store = m_store;
    // Saves go one after another in the order made; each only for the account the table opened
    // under, asked again now.
    if (previous) {
        const OneShot<> turn = *previous;
        co_await turn;
    }
    try {
        // The throws for a closed list land in the silent catch-all below, so they still reach
        // done->set().
        if (!self || !m_namespace)
            throw std::runtime_error("closed");
        const OneShot<std::optional<QString>> pending = *m_namespace;
        const std::optional<QString> opened = co_await pending;
        if (!self)
            throw std::runtime_error("closed");
        const OneShot<std::optional<QString>> again = readNamespace();
        const std::optional<QString> now = co_await again;
        // Both reads must give a name, and the same one. If the account changed while the table
        // was open, nothing is written.
        if (self && opened && now && *opened == *now) {
            auto saving = store->save(*opened, preferences);
            co_await saving;
        }
    } catch (const HistoryDataPreferencesStorageException& error) {
        // Not shown on screen; without this line a layout lost to a full disk leaves no trace.
        vnLog(logTag, QStringLiteral("data column preferences not saved: ") + error.message());
    } catch (...) {
    }
    // Reached after success, failure and closing alike. If a path skipped it, the saves queued
    // behind this one would wait for ever.
    done->set();
    if (self)
        emit self->saveEnded();
}

const QList<AssetHistoryRecord>& HistoryDataListState::source() const
{
    return m_records ? *m_records : m_history.records();
}

HistoryDataColumn HistoryDataListState::sortColumn() const
{
    if (std::optional<HistoryDataColumn> column = columnFor(m_sortColumn))
        return *column;
    // A sort id that names no column falls back to the first available one; the built-in columns
    // lead that list, so it is not empty.
    return m_available.first();
}

// Joins the search texts of the whole history into one buffer and notes where each begins. Texts
// of 5 and 3 bytes with their null bytes give starts 0, 6 and 10. The extra last entry marks the
// end, so record i runs from starts[i] to starts[i + 1].
void HistoryDataListState::ensureSearchText()
{
    if (!m_searchStarts.empty() || m_history.records().isEmpty())
        return;
    const QList<AssetHistoryRecord>& records = m_history.records();
    const std::size_t count = std::size_t(records.size());
    std::vector<QByteArray> texts(count);
    // Each call writes only the slots of its own run in a vector that is already full size, so no
    // lock is needed.
    forEachChunk(count, 1024, 3, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            texts[i] = history_data_text::searchableUtf8(records[qsizetype(i)], m_zone);
    });
    qsizetype size = 0;
    for (const QByteArray& text : texts)
        size += text.size() + 1;
    m_searchText.reserve(size);
    m_searchStarts.reserve(count + 1);
    for (QByteArray& text : texts) {
        m_searchStarts.push_back(m_searchText.size());
        m_searchText.append(text);
        m_searchText.append('\0'); // no match runs across two records
        // Frees each text once it is copied, so that the joined buffer and all the single texts do
        // not stand in memory together.
        text = QByteArray();
    }
    m_searchStarts.push_back(m_searchText.size());
}

// Puts the whole source in column order, marks the history's records that hold the query, then
// walks the order and keeps the marked ones. m_sorted gets positions in source() and
// m_sortedSource the matching positions in the history, entry for entry.
HistoryDataRows HistoryDataListState::sortedRecords()
{
    const QList<AssetHistoryRecord>& records = source();
    // Prepared like the search texts, so " ABC" and "abc" share one key, and a query of spaces
    // alone shows everything.
    const QString query = m_query.trimmed().toLower();
    const SortKey key{records.constData(), records.size(), query, m_sortColumn, m_descending};
    if (m_sortKey && *m_sortKey == key)
        return HistoryDataRows(records, m_sorted);

    // Each record's position in the history: copies share their properties text.
    const QList<AssetHistoryRecord>& all = m_history.records();
    std::vector<qsizetype> positions(std::size_t(records.size()));
    if (m_records) {
        // The address of the properties text identifies a record. If two records share one text,
        // the later position wins; a record not found gets -1.
        QHash<const char*, qsizetype> byText;
        for (qsizetype i = 0; i < all.size(); ++i)
            byText.insert(all[i].propertiesText().constData(), i);
        for (qsizetype i = 0; i < records.size(); ++i)
            positions[std::size_t(i)] = byText.value(records[i].propertiesText().constData(), -1);
    } else {
        std::iota(positions.begin(), positions.end(), 0);
    }

    // The whole source in column order, made once per source and sort: a search keeps the
    // matching rows of it, which is the stable sort of the matching records.
    const OrderKey orderKey{records.constData(), records.size(), m_sortColumn, m_descending};
    if (!m_orderKey || !(*m_orderKey == orderKey)) {
        m_order = historyDataSortedOrder(records, sortColumn(), m_descending);
        m_orderKey = orderKey;
        ++m_sortRuns;
    }
    // One char per record and not vector<bool>, whose packed bits several threads could not write
    // side by side. It stays empty without a query.
    std::vector<char> hit;
    if (!query.isEmpty()) {
        ensureSearchText();
        const QByteArray needle = query.toUtf8();
        // Sized for the whole history even under a subset, because the search texts are indexed by
        // position in the history.
        hit.assign(std::size_t(all.size()), 0);
        // The records whose text holds the query; each thread takes a run of records.
        forEachChunk(std::size_t(all.size()), 8192, 3, [&](std::size_t first, std::size_t end) {
            const char* base = m_searchText.constData();
            // The bytes of records first to end - 1. Places in it count from the start of this
            // run, so m_searchStarts[first] is added to get an offset in the whole buffer.
            const std::string_view haystack(base + m_searchStarts[first],
                                            std::size_t(m_searchStarts[end] - m_searchStarts[first]));
            const std::string_view sought(needle.constData(), std::size_t(needle.size()));
            std::size_t at = 0;
            std::size_t next = first; // the first record the search has not passed
            while (true) {
                // Most records a query finds start with it (the record time comes first): that
                // is told here, with no call, record after record.
                const std::string_view rest = haystack.substr(at);
                bool starts = rest.size() >= sought.size();
                for (std::size_t i = 0; starts && i < sought.size(); ++i)
                    starts = rest[i] == sought[i];
                const std::size_t found = starts ? 0 : history_data_text::findText(rest, sought);
                if (found == std::string_view::npos)
                    break;
                const qsizetype offset = m_searchStarts[first] + qsizetype(at + found);
                // Most queries hit record after record: the next one is then the one found.
                std::size_t index = next;
                // With starts 0, 6 and 10, next 0 and a match at 7, record 0 ends at 6. The first
                // start above 7 is 10 at place 2, and one less gives record 1.
                if (m_searchStarts[index + 1] <= offset)
                    index = std::size_t(std::upper_bound(m_searchStarts.begin() + qsizetype(next),
                                                         m_searchStarts.begin() + qsizetype(end) + 1, offset)
                                        - m_searchStarts.begin())
                        - 1;
                hit[index] = 1;
                next = index + 1;
                // One match is enough, so the search jumps to the next record. After the last one,
                // at equals the run's length, the rest is empty and the loop ends.
                at = std::size_t(m_searchStarts[next] - m_searchStarts[first]);
            }
        });
    }
    m_sorted.clear();
    m_sortedSource.clear();
    m_sorted.reserve(m_order.size());
    m_sortedSource.reserve(m_order.size());
    for (const qsizetype i : std::as_const(m_order)) {
        const qsizetype position = positions[std::size_t(i)];
        // A record that is not in the history has no search text, so a query hides it; without one
        // it is shown.
        if (!hit.empty() && (position < 0 || !hit[std::size_t(position)]))
            continue;
        m_sorted.push_back(i);
        m_sortedSource.push_back(position);
    }
    m_sortKey = key;
    return HistoryDataRows(records, m_sorted);
}

qsizetype HistoryDataListState::sourceIndex(qsizetype row)
{
    // Called for its effect: it brings m_sortedSource up to date with the rows.
    sortedRecords();
    return row >= 0 && row < qsizetype(m_sortedSource.size()) ? m_sortedSource[std::size_t(row)] : -1;
}

QString HistoryDataListState::statusText()
{
    // The total is the whole history even under a subset: with 10 records, 5 in the subset and 3
    // of them matching, the text says 3 of 10.
    const qsizetype shown = sortedRecords().size();
    return QString::number(shown) + QStringLiteral(" of ") + QString::number(m_history.records().size())
        + QStringLiteral(" records. ")
        + (m_expanded ? QStringLiteral("Select a row, then return to the map to locate it.")
                      : QStringLiteral("Select a row to show it on the map."));
}

bool HistoryDataListState::noMatch()
{
    // Also true without a query when the source is empty.
    return sortedRecords().isEmpty();
}

void HistoryDataListState::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
    // The hint in statusText() depends on m_expanded, so it must be read again.
    emit rowsChanged();
}

void HistoryDataListState::toggleExpanded()
{
    // With a handler set, the host decides, and m_expanded changes only once setExpanded() is
    // called.
    if (onToggleExpanded)
        onToggleExpanded();
    else
        setExpanded(!m_expanded);
}

int HistoryDataListState::selectedRow()
{
    if (!m_selected)
        return -1;
    const HistoryDataRows rows = sortedRecords();
    // Time and the address of the shared properties text must both agree; an equal text in another
    // buffer does not count. A selected record that the query hides gives -1.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].time == m_selected->time && rows[i].propertiesText().constData()
                                                    == m_selected->propertiesText().constData())
            return int(i);
    return -1;
}

void HistoryDataListState::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    rowsReset();
}

// Puts query and sort back together with a single reset; column choice, widths and selection stay.
void HistoryDataListState::forgetViewState()
{
    if (m_query.isEmpty() && m_sortColumn == defaultSortColumn && !m_descending)
        return;
    m_query.clear();
    m_sortColumn = defaultSortColumn;
    m_descending = false;
    emit columnsChanged();
    rowsReset();
}

void HistoryDataListState::rowsReset()
{
    m_rows->reset();
    emit rowsChanged();
    // The selected record may now stand in another row or in none.
    emit selectionChanged();
}

void HistoryDataListState::sortBy(const QString& id)
{
    // The same column again flips the direction; another one starts ascending.
    if (id == m_sortColumn) {
        m_descending = !m_descending;
    } else {
        m_sortColumn = id;
        m_descending = false;
    }
    // The arrow in the column titles follows the sort.
    emit columnsChanged();
    rowsReset();
}

void HistoryDataListState::moveColumn(const QString& fromId, const QString& toId)
{
    QStringList columns = m_preferences.columns();
    const qsizetype a = columns.indexOf(fromId);
    const qsizetype b = columns.indexOf(toId);
    if (a < 0 || b < 0 || a == b)
        return;
    const QString moved = columns.takeAt(a);
    // b was taken before the removal, so a column lands behind its target when moved right and in
    // front of it when moved left. In A B C D, A onto C gives B C A D, and D onto B gives A D B C.
    columns.insert(std::clamp<qsizetype>(b, 0, columns.size()), moved);
    changePreferences({columns, m_preferences.widths()});
}

void HistoryDataListState::resizeColumn(const QString& id, double delta)
{
    const std::optional<HistoryDataColumn> column = columnFor(id);
    if (!column)
        return;
    // With a width of 100, a minWidth of 60 and a delta of -80 the result is 60. std::clamp needs
    // minWidth to be no greater than maxDragWidth.
    const double width = std::clamp(columnWidth(*column) + delta, column->minWidth, maxDragWidth);
    HistoryDataPreferences::Widths widths = m_preferences.widths();
    const auto found =
        std::find_if(widths.begin(), widths.end(), [&](const auto& entry) { return entry.first == id; });
    if (found != widths.end())
        found->second = width;
    else
        widths.append({id, width});
    // Not saved here; finishResize() queues one save when the resizing is over.
    changePreferences({m_preferences.columns(), widths}, false);
}

void HistoryDataListState::finishResize()
{
    queueSave();
}

void HistoryDataListState::selectRow(int row)
{
    const HistoryDataRows rows = sortedRecords();
    if (row < 0 || row >= rows.size())
        return;
    // A copy, so the callback can change the history or the rows and still use the record. The
    // mark itself is set through setSelectedRecord().
    const AssetHistoryRecord record = rows[row];
    if (onSelectRecord)
        onSelectRecord(record);
}

QString HistoryDataListState::cellText(int row, const QString& columnId)
{
    const HistoryDataRows rows = sortedRecords();
    const std::optional<HistoryDataColumn> column = columnFor(columnId);
    if (row < 0 || row >= rows.size())
        return {};
    // An id that names no column gives the dash, while a row out of range gives an empty text.
    return column ? history_data_text::cellText(*column, rows[row], m_zone) : dash;
}

QString HistoryDataListState::columnLabel(const QString& columnId) const
{
    const std::optional<HistoryDataColumn> column = columnFor(columnId);
    return column ? column->label : QString();
}

QString HistoryDataListState::recordJson(int row)
{
    const HistoryDataRows rows = sortedRecords();
    return row >= 0 && row < rows.size() ? history_data_text::recordJson(rows[row]) : QString();
}

void HistoryDataListState::copyText(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

HistoryDataColumnsDialogState* HistoryDataListState::openColumns()
{
    // The dialog works on copies, so nothing changes here until applyColumns(). With the list as
    // parent it is deleted with the list at the latest.
    return new HistoryDataColumnsDialogState(m_available, m_preferences, this);
}

void HistoryDataListState::applyColumns(HistoryDataColumnsDialogState* dialog)
{
    if (!dialog)
        return;
    changePreferences(dialog->apply());
    // Deferred, so that a handler of the dialog which led here can still finish.
    dialog->deleteLater();
}

} // namespace vantorel
