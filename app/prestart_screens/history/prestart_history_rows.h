#pragma once

#include "core/json.h"
#include "prestart/cache/cache_rows.h"
#include "prestart/queue/queue_db.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vantorel {

/// What one line of a pre-start history list shows.
struct PrestartHistoryRowData
{
    /// "device:" and the client UUID, "server:" and the entry's id ("server#" and its place
    /// without one), or "header".
    QString rowKey;
    bool device = false;
    bool header = false;
    QString title;
    QString outcomeLabel;
    QColor outcomeColour;
    QString when;
    QString detail;
    /// The row's place among the device rows or the platform entries it was made from.
    int source = -1;

    bool operator==(const PrestartHistoryRowData&) const = default;
};

/// One line of a pre-start history list as its view reads it: a pre-start kept on this device,
/// one the platform knows, or the header above the platform's ones. Copies share one data, so a
/// list of tens of thousands moves through a merge and into the model without copying texts.
class PrestartHistoryRow
{
    Q_GADGET
    Q_PROPERTY(QString rowKey READ rowKey)
    Q_PROPERTY(bool device READ device)
    Q_PROPERTY(bool header READ header)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString outcomeLabel READ outcomeLabel)
    Q_PROPERTY(QColor outcomeColour READ outcomeColour)
    Q_PROPERTY(QString when READ when)
    Q_PROPERTY(QString detail READ detail)
    Q_PROPERTY(int source READ source)

public:
    PrestartHistoryRow()
        : d(std::make_shared<PrestartHistoryRowData>())
    {
    }

    QString rowKey() const { return d->rowKey; }
    bool device() const { return d->device; }
    bool header() const { return d->header; }
    QString title() const { return d->title; }
    QString outcomeLabel() const { return d->outcomeLabel; }
    QColor outcomeColour() const { return d->outcomeColour; }
    QString when() const { return d->when; }
    QString detail() const { return d->detail; }
    int source() const { return d->source; }

    /// The row's own data to fill in, apart from any copy made before.
    PrestartHistoryRowData& edit()
    {
        if (d.use_count() > 1)
            d = std::make_shared<PrestartHistoryRowData>(*d);
        return *d;
    }

    const QString& key() const { return d->rowKey; }
    bool operator==(const PrestartHistoryRow& other) const { return d == other.d || *d == *other.d; }

private:
    std::shared_ptr<PrestartHistoryRowData> d;
};

/// The rules of the history's rows and details, pure so they are tested without a screen.
namespace prestart_history {

enum class Outcome { pass, defect, fail };

/// "failed" is a fail, "success-no" a defect, anything else (or nothing) a pass.
Outcome outcomeOf(const std::optional<QString>& text);
/// "Fail", "Defect recorded", "Pass".
QString outcomeLabel(Outcome outcome);
/// The detail's form: "Defect recorded — asset still operable" for a defect.
QString outcomeDetailLabel(Outcome outcome);
QColor outcomeColour(Outcome outcome);

/// The stored body as an object; anything that is not one JSON object reads as empty.
Json decodePayload(const QString& payloadJson);
/// The platform's own outcome when it gave one, else the one recorded here.
Outcome payloadOutcome(const Json& payload);

/// Where a device row stands with the platform, in the person's words.
QString uploadState(const QueuedSubmission& row, const QString& brand);
/// The asset's name, or "Asset " and its id when this device does not know it.
QString deviceTitle(qint64 assetId, const CachedAsset* asset);
/// A time in local time as "dd/MM/yyyy  HH:mm"; empty when invalid.
QString whenText(const QDateTime& time);
/// A day as "dd/MM/yyyy".
QString dayText(QDate day);

/// An entry's id: a JSON integer, or text of digits; none otherwise.
std::optional<qint64> entryId(const Json* value);
/// The entry's "client_uuid" when it is text; empty otherwise.
QString entryClientUuid(const Json& entry);
/// The entries in order, each dropped when its id or its non-empty client UUID came earlier.
std::vector<Json> uniqueEntries(std::vector<Json> entries);
/// The objects of `list`, skipping anything else; empty when it is no list.
std::vector<Json> objectsOf(const Json* list);

/// A device row with what its line shows worked out once per read of the queue.
struct PreparedDeviceRow
{
    QString clientUuid;
    qint64 assetId = 0;
    QueueState state = QueueState::pending;
    std::optional<qint64> serverId;
    /// The completion time as a local calendar day, and in milliseconds since the epoch.
    QDate localDay;
    qint64 timeMs = 0;
    PrestartHistoryRow row;
};

/// A platform entry with what its line shows worked out once per page.
struct PreparedServerEntry
{
    std::optional<qint64> id;
    QString clientUuid;
    /// "start_datetime" in milliseconds; the start of 1970 when it cannot be read.
    qint64 timeMs = 0;
    PrestartHistoryRow row;
};

/// `rows[i]` becomes the i-th prepared row; `assets` names them.
std::vector<PreparedDeviceRow> prepareDeviceRows(const std::vector<QueuedSubmission>& rows,
                                                 const QHash<qint64, CachedAsset>& assets, const QString& brand);
/// `showAsset`: titled by the asset (the merged list) rather than by the operator.
/// `firstIndex` is the place of `entries[0]` among all the entries (pages arrive one by one).
std::vector<PreparedServerEntry> prepareServerEntries(const std::vector<Json>& entries, bool showAsset,
                                                      const QString& brand, int firstIndex = 0);

/// The merged list of the person's pre-starts: the device rows within `range` (all of them
/// without one) that the platform has not taken in, the platform entries not twinned by a
/// device row shown, newest first.
QList<PrestartHistoryRow> mergeRows(const std::vector<PreparedDeviceRow>& deviceRows,
                                    const std::vector<PreparedServerEntry>& serverEntries,
                                    const std::optional<std::pair<QDate, QDate>>& range);

} // namespace prestart_history

} // namespace vantorel
