/*
 * Filters one history's CAN records by a typed search and serves the matches as rows of a flat
 * list. rebuild() alone computes the rows, which are indices into the history's CAN records; a new
 * history, a changed query or late search texts lead to it. The search texts are lower-cased and
 * match the records index by index, whether handed in from canSearchTexts() or made here on the
 * first search. While they are awaited, a search lists nothing until setSearchTexts() delivers
 * them. Open cards are remembered by record key, not row, so they stay open while the filter moves
 * them.
 */
#include "live_map/history/history_can_logs_panel.h"

#include "core/json.h"
#include "core/pool_chunks.h"
#include "live_map/history/history_record_fields.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

#include <string>
#include <utility>

namespace vantorel {

namespace history_panels {

namespace {

// Written into one text: a CAN record's text is made for every record of a long history, where
// the lists and joins of each nested value cost more than the text itself.
void appendSearchText(QString& out, const Json& value)
{
    // Nested values append to the same text by recursion: {"a": [1, null], "b": "x"} becomes {a:
    // [1, null], b: x}.
    switch (value.type()) {
    case Json::value_t::object: {
        out += u'{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // exchange() returns the old value, so the first entry gets no separator and later
            // ones do.
            if (!std::exchange(first, false))
                out += QLatin1StringView(", ");
            const std::string& key = it.key();
            out += QString::fromUtf8(key.data(), qsizetype(key.size()));
            out += QLatin1StringView(": ");
            appendSearchText(out, it.value());
        }
        out += u'}';
        return;
    }
    case Json::value_t::array: {
        out += u'[';
        bool first = true;
        for (const Json& item : value) {
            if (!std::exchange(first, false))
                out += QLatin1StringView(", ");
            appendSearchText(out, item);
        }
        out += u']';
        return;
    }
    case Json::value_t::string: {
        const std::string& text = value.get_ref<const std::string&>();
        out += QString::fromUtf8(text.data(), qsizetype(text.size()));
        return;
    }
    default: {
        // Numbers, booleans and null as JSON writes them: shortest exact, "12.0" for a whole fraction.
        const std::string written = value.dump();
        // JSON numbers, booleans and null are plain ASCII, so the bytes can be read as Latin-1
        // without decoding.
        out += QLatin1StringView(written.data(), qsizetype(written.size()));
        return;
    }
    }
}

} // namespace

QString searchText(const Json& value)
{
    QString out;
    appendSearchText(out, value);
    return out;
}

Json decodedMap(const Json* value)
{
    // Callers pass null for a missing key. Every path ends in an object, so the result can be
    // asked for keys without another type check; a text holding "[1]" parses but still gives an
    // empty object.
    if (!value)
        return Json::object();
    if (value->is_string()) {
        try {
            const Json parsed = decodeJson(QByteArray::fromStdString(value->get<std::string>()));
            return parsed.is_object() ? parsed : Json::object();
        } catch (const JsonDecodeError&) {
            return Json::object();
        }
    }
    return value->is_object() ? *value : Json::object();
}

QStringList canSearchTexts(const AssetHistory& history)
{
    const QList<AssetHistoryCanRecord>& records = history.canRecords();
    QStringList texts(records.size());
    // Taken once before the work is split up: the list is already at full size, and each index is
    // written by one chunk only, so the threads need no lock. The lambda refers to these locals,
    // so all chunks must be done before the return.
    QString* const out = texts.data();
    forEachChunk(std::size_t(records.size()), 4096, 6, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            out[i] = searchText(records.at(qsizetype(i)).raw()).toLower();
    });
    return texts;
}

} // namespace history_panels

HistoryCanLogsPanelState::HistoryCanLogsPanelState(QObject* parent)
    : QAbstractListModel(parent)
{ }

void HistoryCanLogsPanelState::setHistory(AssetHistory history)
{
    // With no texts given, rebuild() sees that their count differs from the record count and makes
    // them when a search needs them.
    setHistory(std::move(history), QStringList());
}

void HistoryCanLogsPanelState::setHistory(AssetHistory history, QStringList searchTexts)
{
    // The query is kept, so a search already typed filters the new history at once. Open cards
    // belong to the old records and are forgotten.
    m_history = std::move(history);
    m_searchTexts = std::move(searchTexts);
    m_awaitingSearch = false;
    m_expanded.clear();
    rebuild();
}

void HistoryCanLogsPanelState::setHistoryAwaitingSearch(AssetHistory history)
{
    setHistory(std::move(history), QStringList());
    m_awaitingSearch = true;
    if (!m_query.trimmed().isEmpty())
        rebuild();
}

void HistoryCanLogsPanelState::setSearchTexts(const AssetHistory& history, QStringList searchTexts)
{
    // Texts for a history since replaced are dropped, as are texts nobody waits for any more.
    if (!m_awaitingSearch || !history.sameAs(m_history))
        return;
    // Lowered before rebuild(), which lists nothing for a search while this is set. With a blank
    // query all records are already listed, so no reset is needed.
    m_awaitingSearch = false;
    m_searchTexts = std::move(searchTexts);
    if (!m_query.trimmed().isEmpty())
        rebuild();
}

void HistoryCanLogsPanelState::setZone(const QTimeZone& zone)
{
    m_zone = zone;
    // Only the titles depend on the zone, so rows and scroll position stay. An empty list has no
    // last row to name: its index would be -1.
    if (!m_matches.isEmpty())
        emit dataChanged(index(0), index(int(m_matches.size()) - 1), {TitleRole});
}

void HistoryCanLogsPanelState::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    rebuild();
}

void HistoryCanLogsPanelState::forgetViewState()
{
    // Nothing to forget: the view is spared a model reset.
    if (m_query.isEmpty() && m_expanded.isEmpty())
        return;
    m_query.clear();
    m_expanded.clear();
    rebuild();
}

QString HistoryCanLogsPanelState::emptyText() const
{
    if (!m_matches.isEmpty())
        return QString();
    // Tested before the record count, since an empty list says nothing about matches while the
    // texts are awaited.
    if (m_awaitingSearch && !m_query.trimmed().isEmpty())
        return QStringLiteral("Working out the search…");
    return m_history.canRecords().isEmpty() ? QStringLiteral("No CANBUS records in this range.")
                                            : QStringLiteral("No CANBUS records match this search.");
}

void HistoryCanLogsPanelState::rebuild()
{
    // Every way out of here must pair this with endResetModel() and then emit changed(), which the
    // query and the empty text rely on.
    beginResetModel();
    m_matches.clear();
    const QList<AssetHistoryCanRecord>& records = m_history.canRecords();
    const QString needle = m_query.trimmed().toLower();
    // The texts on their way: the search shows once they are in.
    if (!needle.isEmpty() && m_awaitingSearch) {
        endResetModel();
        emit changed();
        return;
    }
    // The count tells whether the texts exist: with 500 records and 0 texts they are made, and the
    // next search finds 500 and reuses them. A history that is never searched costs nothing here.
    if (!needle.isEmpty() && m_searchTexts.size() != records.size()) {
        m_searchTexts.clear();
        m_searchTexts.reserve(records.size());
        for (const AssetHistoryCanRecord& record : records)
            m_searchTexts.append(history_panels::searchText(record.raw()).toLower());
    }
    // The blank needle must be tested first: without a search the texts may not exist, and
    // indexing them would run out of range.
    for (qsizetype i = 0; i < records.size(); ++i)
        if (needle.isEmpty() || m_searchTexts[i].contains(needle))
            m_matches.append(i);
    endResetModel();
    emit changed();
}

const AssetHistoryCanRecord& HistoryCanLogsPanelState::recordAt(int row) const
{
    // The row is not checked here; callers do that first.
    return m_history.canRecords()[m_matches[row]];
}

int HistoryCanLogsPanelState::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_matches.size());
}

QVariant HistoryCanLogsPanelState::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_matches.size())
        return {};
    const AssetHistoryCanRecord& record = recordAt(index.row());
    // Built from the record's id, so a card that moves from row 7 to row 0 under a search keeps
    // its open state. toggleExpanded() must build the same key.
    const QString key = QStringLiteral("history-can-record:") + record.id;
    switch (role) {
    case KeyRole:
        return key;
    case TitleRole:
        return history_panels::dateTime(record.time, m_zone);
    case SubtitleRole: {
        // Kept in a local because the pointer below reaches into it. contains() comes first since
        // a const Json must not be indexed by a missing key.
        const Json raw = record.raw();
        const Json decoded = history_panels::decodedMap(
            raw.is_object() && raw.contains("can_data_decoded") ? &raw["can_data_decoded"] : nullptr);
        const QString description
            = history_panels::text(decoded.contains("description") ? &decoded["description"] : nullptr);
        return description.isEmpty() ? QString::number(record.fields().size()) + QStringLiteral(" decoded fields")
                                     : description;
    }
    case ExpandedRole:
        return m_expanded.contains(key);
    case FieldsRole: {
        QVariantList fields;
        // Held in a local so that begin() and end() belong to the same object.
        const Json all = record.fields();
        for (auto it = all.begin(); it != all.end(); ++it) {
            const Json entry = it.value().is_object() ? it.value() : Json::object();
            fields.append(QVariantMap{{"name", jsonQString(it.key())},
                                      {"text", history_fields::canFieldText(entry)},
                                      {"fault", history_fields::canFieldFault(entry)}});
        }
        return fields;
    }
    case NoFieldsRole:
        return record.fields().empty();
    case NearestRole:
        // The same lookup as in showNearest(), so the card offers the jump only when there is a
        // record to select.
        return history_panels::nearest(m_history.records(), record.time) != nullptr;
    }
    return {};
}

QHash<int, QByteArray> HistoryCanLogsPanelState::roleNames() const
{
    return {{KeyRole, "key"},           {TitleRole, "title"},     {SubtitleRole, "subtitle"}, {ExpandedRole, "expanded"},
            {FieldsRole, "fields"},     {NoFieldsRole, "noFields"}, {NearestRole, "hasNearest"}};
}

void HistoryCanLogsPanelState::toggleExpanded(int row)
{
    if (row < 0 || row >= m_matches.size())
        return;
    const QString key = QStringLiteral("history-can-record:") + recordAt(row).id;
    // remove() reports whether the key was there, so one call both tests and closes; only a closed
    // card is inserted.
    if (!m_expanded.remove(key))
        m_expanded.insert(key);
    emit dataChanged(index(row), index(row), {ExpandedRole});
}

void HistoryCanLogsPanelState::showNearest(int row)
{
    if (row < 0 || row >= m_matches.size())
        return;
    const AssetHistoryRecord* nearest = history_panels::nearest(m_history.records(), recordAt(row).time);
    // Calling an empty std::function throws, so an unset handler is skipped.
    if (nearest && m_onSelect)
        m_onSelect(*nearest);
}

} // namespace vantorel
