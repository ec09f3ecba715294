/*
 * Turns stored submissions and platform JSON entries into ready-made list rows, then merges both
 * kinds into one list. Raw JSON first passes through the small readers, which turn missing or
 * mistyped members into "no value" instead of failing. The two prepare functions then work out
 * texts, colours and sort times once, so that a merge handles just keys, times and shared rows. A
 * row's source index ties it back to the list it was prepared from, and callers must keep the two
 * in step. Nothing here holds state between calls.
 */
#include "prestart_screens/history/prestart_history_rows.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace vantorel::prestart_history {

namespace {

const QString historyLineJoin = QStringLiteral("  \u00b7  ");

// Accepts the null pointer that stands for an absent member, so callers can pass a lookup straight
// in.
std::optional<QString> historyText(const Json* value)
{
    return value ? jsonString(*value) : std::nullopt;
}

// Folds absent, non-text and empty values into one empty string, so a caller needs a single
// isEmpty() test before it falls back to another member.
QString historyNonEmpty(const Json& entry, const char* key)
{
    const std::optional<QString> text = historyText(jsonMember(entry, key));
    return text ? *text : QString();
}

// Yields a time only when the trimmed text parses as an ISO date, so a caller can tell an
// unreadable time from a real one and need not test validity again.
std::optional<QDateTime> historyTime(const Json* value)
{
    const std::optional<QString> text = historyText(value);
    if (!text)
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

} // namespace

Outcome outcomeOf(const std::optional<QString>& text)
{
    // An empty optional compares unequal to both texts, so a missing outcome falls through to pass
    // without a separate check.
    if (text == QStringLiteral("failed"))
        return Outcome::fail;
    if (text == QStringLiteral("success-no"))
        return Outcome::defect;
    return Outcome::pass;
}

QString outcomeLabel(Outcome outcome)
{
    switch (outcome) {
    case Outcome::fail:
        return QStringLiteral("Fail");
    case Outcome::defect:
        return QStringLiteral("Defect recorded");
    case Outcome::pass:
        break;
    }
    return QStringLiteral("Pass");
}

QString outcomeDetailLabel(Outcome outcome)
{
    // Differs from outcomeLabel() for a defect alone; the other outcomes are passed on so that
    // list and detail share their wording.
    if (outcome == Outcome::defect)
        return QStringLiteral("Defect recorded \u2014 asset still operable");
    return outcomeLabel(outcome);
}

QColor outcomeColour(Outcome outcome)
{
    switch (outcome) {
    case Outcome::fail:
        return QColor::fromRgba(0xFFC0392B);
    case Outcome::defect:
        return QColor::fromRgba(0xFFB9770E);
    case Outcome::pass:
        break;
    }
    return QColor::fromRgba(0xFF1E8449);
}

Json decodePayload(const QString& payloadJson)
{
    // A body that cannot be parsed and one that parses to an array or a number end the same way,
    // as an empty object. Callers can then look members up without checking, and payloadOutcome()
    // reads such a body as a pass.
    try {
        Json payload = decodeJson(payloadJson.toUtf8());
        if (payload.is_object())
            return payload;
    } catch (const JsonDecodeError&) {
    }
    return Json::object();
}

Outcome payloadOutcome(const Json& payload)
{
    // A text that is not a string reads as absent, so the next one decides.
    std::optional<QString> text = historyText(jsonMember(payload, "server_outcome"));
    // The local outcome is consulted when the platform gave no text at all. A text that
    // outcomeOf() does not know still counts as given: "server_outcome" of "success" with
    // "outcome" of "failed" is a pass.
    if (!text)
        text = historyText(jsonMember(payload, "outcome"));
    return outcomeOf(text);
}

QString uploadState(const QueuedSubmission& row, const QString& brand)
{
    switch (row.state) {
    case QueueState::uploaded:
        return QStringLiteral("Sent to ") + brand;
    case QueueState::deadLettered:
        // The stored error is shown word for word and replaces the general wording.
        if (row.lastError)
            return *row.lastError;
        return QStringLiteral("Not accepted \u2014 needs attention");
    case QueueState::awaitingOnlineConfirmation:
        return QStringLiteral("Awaiting online confirmation \u2014 do not operate");
    // A row being sent reads the same as one not yet tried, so the line does not change while an
    // attempt runs.
    case QueueState::pending:
    case QueueState::inFlight:
        break;
    }
    return QStringLiteral("Waiting to upload");
}

QString deviceTitle(qint64 assetId, const CachedAsset* asset)
{
    if (asset)
        return asset->name;
    return QStringLiteral("Asset ") + QString::number(assetId);
}

QString whenText(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm"));
}

QString dayText(QDate day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

std::optional<qint64> entryId(const Json* value)
{
    if (!value)
        return std::nullopt;
    // Integers are taken as they are, negative ones included; the digit rules below apply to text
    // alone.
    if (const std::optional<qint64> number = jsonInt64(*value))
        return number;
    const std::optional<QString> text = jsonString(*value);
    // Eighteen digits reach at most 999999999999999999, which fits a qint64, so the conversion
    // below cannot overflow and needs no check of its own. The price is that a 19-digit text is
    // refused even when its value would fit.
    if (!text || text->isEmpty() || text->size() > 18)
        return std::nullopt;
    // Checking against '0' to '9' refuses signs, spaces and digits of other scripts. "0042" passes
    // and gives 42, the same id as the integer 42, while "-42" gives none.
    for (const QChar c : *text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    return text->toLongLong();
}

QString entryClientUuid(const Json& entry)
{
    return historyNonEmpty(entry, "client_uuid");
}

// One pass with two sets of keys already met. Ids 5, 7, 5 leave the first 5 and the 7. An entry
// with neither an id nor a client UUID can't be recognised as a repeat and stays. Because the
// earliest entry wins, a list that is already unique keeps its place at the front when more
// entries are appended, which the paging in the screen relies on.
std::vector<Json> uniqueEntries(std::vector<Json> entries)
{
    std::vector<Json> kept;
    kept.reserve(entries.size());
    QSet<qint64> ids;
    QSet<QString> uuids;
    for (Json& entry : entries) {
        const std::optional<qint64> id = entryId(jsonMember(entry, "id"));
        const QString uuid = entryClientUuid(entry);
        // A dropped entry leaves before its keys are stored, so its other key does not cause later
        // entries to be dropped.
        if ((id && ids.contains(*id)) || (!uuid.isEmpty() && uuids.contains(uuid)))
            continue;
        if (id)
            ids.insert(*id);
        if (!uuid.isEmpty())
            uuids.insert(uuid);
        // The entry is moved from here on; its id and UUID were read out above.
        kept.push_back(std::move(entry));
    }
    return kept;
}

std::vector<Json> objectsOf(const Json* list)
{
    std::vector<Json> objects;
    if (!list || !list->is_array())
        return objects;
    for (const Json& item : *list) {
        if (item.is_object())
            objects.push_back(item);
    }
    return objects;
}

std::vector<PreparedDeviceRow> prepareDeviceRows(const std::vector<QueuedSubmission>& rows,
                                                 const QHash<qint64, CachedAsset>& assets, const QString& brand)
{
    std::vector<PreparedDeviceRow> prepared;
    prepared.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const QueuedSubmission& submission = rows[i];
        PreparedDeviceRow out;
        out.clientUuid = submission.clientUuid;
        out.assetId = submission.assetId;
        out.state = submission.state;
        out.serverId = submission.serverId;
        // The day is taken after conversion to local time, because the range it is compared with
        // in mergeRows() is made of local calendar days.
        const QDateTime local = submission.completedAt.toLocalTime();
        out.localDay = local.date();
        out.timeMs = submission.completedAt.toMSecsSinceEpoch();
        const Outcome outcome = payloadOutcome(decodePayload(submission.payloadJson));
        const auto asset = assets.constFind(submission.assetId);
        PrestartHistoryRowData& row = out.row.edit();
        row.rowKey = QStringLiteral("device:") + submission.clientUuid;
        row.device = true;
        // An asset missing from the hash is no error; the title falls back to its id.
        row.title = deviceTitle(submission.assetId, asset == assets.constEnd() ? nullptr : &*asset);
        row.outcomeLabel = outcomeLabel(outcome);
        row.outcomeColour = outcomeColour(outcome);
        row.when = local.isValid() ? local.toString(QStringLiteral("dd/MM/yyyy  HH:mm")) : QString();
        row.detail = uploadState(submission, brand);
        // The index leads back to the submission when the row is opened, so the prepared rows must
        // be rebuilt whenever the submissions change.
        row.source = int(i);
        prepared.push_back(std::move(out));
    }
    return prepared;
}

std::vector<PreparedServerEntry> prepareServerEntries(const std::vector<Json>& entries, bool showAsset,
                                                      const QString& brand, int firstIndex)
{
    std::vector<PreparedServerEntry> prepared;
    prepared.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const Json& entry = entries[i];
        PreparedServerEntry out;
        out.id = entryId(jsonMember(entry, "id"));
        out.clientUuid = entryClientUuid(entry);
        const std::optional<QDateTime> start = historyTime(jsonMember(entry, "start_datetime"));
        // An unreadable start gives 0, which places the entry below those dated after 1970 in the
        // newest-first list, while its time text stays empty.
        out.timeMs = start ? start->toMSecsSinceEpoch() : 0;
        const Outcome outcome = outcomeOf(historyText(jsonMember(entry, "outcome")));
        const QString operatorName = historyNonEmpty(entry, "operator_name");

        PrestartHistoryRowData& row = out.row.edit();
        // Entries without an id are keyed by their place among all the pages. With firstIndex 50,
        // the third entry of the new page becomes "server#52"; counting from 0 again would repeat
        // a key of the first page.
        row.rowKey = out.id ? QStringLiteral("server:") + QString::number(*out.id)
                            : QStringLiteral("server#") + QString::number(firstIndex + int(i));
        if (showAsset) {
            row.title = historyNonEmpty(entry, "asset_name");
            if (row.title.isEmpty())
                row.title = historyNonEmpty(entry, "asset_reference");
            if (row.title.isEmpty()) {
                // The name and the reference are both missing, so the id is tried as a number and
                // then as plain text: 12 and "12" both give "Asset 12", "AB-3" gives "Asset AB-3",
                // and nothing usable gives a dash.
                const Json* assetId = jsonMember(entry, "asset_id");
                QString idText;
                if (const std::optional<qint64> number = entryId(assetId))
                    idText = QString::number(*number);
                else if (const std::optional<QString> text = historyText(assetId))
                    idText = *text;
                row.title = QStringLiteral("Asset ") + (idText.isEmpty() ? QStringLiteral("\u2014") : idText);
            }
        } else {
            row.title = operatorName.isEmpty() ? QStringLiteral("Pre-start") : operatorName;
        }
        row.outcomeLabel = outcomeLabel(outcome);
        row.outcomeColour = outcomeColour(outcome);
        row.when = start ? whenText(*start) : QString();
        QStringList parts;
        // The operator is named here just when the asset has taken the title; otherwise the title
        // already carries the name.
        if (showAsset && !operatorName.isEmpty())
            parts.append(operatorName);
        if (historyText(jsonMember(entry, "operator_source")) == QStringLiteral("guest"))
            parts.append(QStringLiteral("Signed in as a guest"));
        if (const Json* inUse = jsonMember(entry, "in_use"); inUse && jsonBool(*inUse) == true)
            parts.append(QStringLiteral("Still in use"));
        row.detail = parts.isEmpty() ? QStringLiteral("On ") + brand : parts.join(historyLineJoin);
        row.source = firstIndex + int(i);
        prepared.push_back(std::move(out));
    }
    return prepared;
}

QList<PrestartHistoryRow> mergeRows(const std::vector<PreparedDeviceRow>& deviceRows,
                                    const std::vector<PreparedServerEntry>& serverEntries,
                                    const std::optional<std::pair<QDate, QDate>>& range)
{
    // Collects the platform's keys first, so that each device row can be matched by hash lookup
    // instead of a scan of the entries.
    QSet<qint64> serverIds;
    QSet<QString> serverUuids;
    serverIds.reserve(qsizetype(serverEntries.size()));
    serverUuids.reserve(qsizetype(serverEntries.size()));
    for (const PreparedServerEntry& entry : serverEntries) {
        if (entry.id)
            serverIds.insert(*entry.id);
        // Empty UUIDs stay out, or a device row without one would match any entry lacking one.
        if (!entry.clientUuid.isEmpty())
            serverUuids.insert(entry.clientUuid);
    }

    struct Timed
    {
        qint64 timeMs;
        const PrestartHistoryRow* row;
    };
    // The rows are shared, not copied: each one's texts were made once, when it was read.
    std::vector<Timed> shown;
    // Each element points into the two input vectors, which stay unchanged until the final loop
    // has copied the rows out.
    shown.reserve(deviceRows.size() + serverEntries.size());
    // Only the twins of shown device rows are hidden, so only platform keys are hashed.
    QSet<qint64> hiddenIds;
    QSet<QString> hiddenUuids;
    for (const PreparedDeviceRow& device : deviceRows) {
        // Both ends of the range are included. A device row outside it is passed over before any
        // twin is noted, so it hides no platform entry. Platform entries themselves are not
        // compared with the range here.
        if (range && (device.localDay < range->first || device.localDay > range->second))
            continue;
        const bool twinById = device.serverId && serverIds.contains(*device.serverId);
        const bool twinByUuid = serverUuids.contains(device.clientUuid);
        // Only a row the platform took in has a twin there; one still on its way stays and
        // hides its twin instead.
        if (device.state == QueueState::uploaded && (twinById || twinByUuid))
            continue;
        // Reached with a twin only when the device row is not marked uploaded. For example, a
        // pending row with server id 9 stays and entry 9 is hidden; once the row is uploaded,
        // entry 9 stays and the row goes. Either way the pre-start appears once.
        if (twinById)
            hiddenIds.insert(*device.serverId);
        if (twinByUuid)
            hiddenUuids.insert(device.clientUuid);
        shown.push_back({device.timeMs, &device.row});
    }
    for (const PreparedServerEntry& entry : serverEntries) {
        if ((entry.id && hiddenIds.contains(*entry.id))
            || (!entry.clientUuid.isEmpty() && hiddenUuids.contains(entry.clientUuid)))
            continue;
        shown.push_back({entry.timeMs, &entry.row});
    }
    // The stable sort keeps insertion order for equal times, so a device row stands before a
    // platform entry of the same millisecond and the order does not change from one rebuild to the
    // next.
    std::stable_sort(shown.begin(), shown.end(), [](const Timed& a, const Timed& b) { return a.timeMs > b.timeMs; });

    QList<PrestartHistoryRow> rows;
    rows.reserve(qsizetype(shown.size()));
    for (const Timed& timed : shown)
        rows.append(*timed.row);
    return rows;
}

} // namespace vantorel::prestart_history
