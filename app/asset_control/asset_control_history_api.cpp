/*
 * Reads an asset's change history and device records through the shared client and accepts a reply
 * only if it repeats the request it answers. The public methods are plain functions: they check
 * the arguments, build the query and start the request, then hand its task to a coroutine that
 * parses the reply and compares the echo. Bad arguments therefore throw from the call itself,
 * before any request is made, while a bad reply fails the returned task.
 */
#include "asset_control/asset_control_history_api.h"

#include "asset_control/native_asset_control_api.h"

namespace vantorel {

namespace {

const QString invalidChanges = QStringLiteral("The server returned invalid change history. Refresh and try again.");
const QString invalidRecords = QStringLiteral("The server returned invalid device records. Refresh and try again.");
const QString changesDiffer = QStringLiteral("The change response scope differs.");
const QString recordsDiffer = QStringLiteral("The device log response scope differs.");
const QString oneDeviceDate = QStringLiteral("Choose both device log dates.");

// The error sentence in changes() spells this number out, so the two must change together.
constexpr int maxPage = 100000;
// Used three times: sent as the limit, expected back in the echo, and taken as the most records
// one page may hold.
constexpr int deviceLogLimit = 50;

/// Whether `value` is the text `expected`, or null when there is none.
bool echoes(const Json* value, const std::optional<QString>& expected)
{
    // A member that is absent fails even when nothing was expected: with no filter set, the reply
    // has to say null outright.
    if (!value)
        return false;
    if (!expected)
        return value->is_null();
    return jsonString(*value) == expected;
}

void requireEcho(bool holds, const QString& sentence)
{
    if (!holds)
        throw AssetControlHistoryFormatError(sentence);
}

// The result points into `reply`, which must outlive it; the callers keep the reply as a local of
// their coroutine.
const Json& requestEcho(const Json& reply, const QString& sentence)
{
    const Json* request = jsonMember(reply, "request");
    requireEcho(request && request->is_object(), sentence);
    return *request;
}

QCoro::Task<AssetControlChangesPage> readChanges(QCoro::Task<Json> reading, QString assetId,
                                                 AssetControlChangesFilter filter, int page)
{
    // Awaited outside the try block, so a failure of the request itself reaches the caller
    // unchanged and is not reported as invalid history.
    const Json reply = co_await reading;
    try {
        AssetControlChangesPage read = AssetControlChangesPage::fromJson(reply);
        const Json& request = requestEcho(reply, changesDiffer);
        const Json* pageEcho = jsonMember(request, "page");
        // The page must come back both in the parsed reply and in the echo, there as an integer:
        // for page 2 the text "2" is refused.
        requireEcho(read.assetId == assetId && read.page == page && pageEcho && pageEcho->is_number_integer()
                        && jsonInt64(*pageEcho) == page,
                    changesDiffer);
        // The time zone is compared with the one the page itself states, so the dates and the
        // records are known to be in the same zone.
        requireEcho(echoes(jsonMember(request, "who"), filter.who())
                        && echoes(jsonMember(request, "kind"), filter.kind())
                        && echoes(jsonMember(request, "what"), filter.what())
                        && echoes(jsonMember(request, "field"), filter.field())
                        && echoes(jsonMember(request, "date_from"), filter.dates().from())
                        && echoes(jsonMember(request, "date_to"), filter.dates().to())
                        && echoes(jsonMember(request, "timezone"), read.timeZone),
                    changesDiffer);
        co_return read;
    } catch (const std::invalid_argument&) {
        // A std::invalid_argument from parsing or comparing ends as one sentence for the user;
        // other exceptions pass through.
        throw AssetControlException(invalidChanges, AssetControlException::Flags{});
    }
}

QCoro::Task<AssetControlDeviceLogPage> readDeviceLog(QCoro::Task<Json> reading, QString assetId,
                                                     AssetControlHistoryDates dates, std::optional<QString> cursor)
{
    const Json reply = co_await reading;
    try {
        AssetControlDeviceLogPage read = AssetControlDeviceLogPage::fromJson(reply);
        const Json& request = requestEcho(reply, recordsDiffer);
        // For a first page `cursor` is empty, so any next cursor differs from it; a reply without
        // a next cursor ends the list.
        const Json* limit = jsonMember(request, "limit");
        // A cursor that comes back as sent would page over the same records for ever.
        requireEcho(read.assetId == assetId && read.records.size() <= deviceLogLimit
                        && (!read.nextCursor || read.nextCursor != cursor) && limit && limit->is_number_integer()
                        && jsonInt64(*limit) == deviceLogLimit,
                    recordsDiffer);
        requireEcho(echoes(jsonMember(request, "date_from"), dates.from())
                        && echoes(jsonMember(request, "date_to"), dates.to())
                        && echoes(jsonMember(request, "timezone"), read.timeZone),
                    recordsDiffer);
        co_return read;
    } catch (const std::invalid_argument&) {
        throw AssetControlException(invalidRecords, AssetControlException::Flags{});
    }
}

} // namespace

NativeAssetControlHistoryApi::NativeAssetControlHistoryApi(NativeAssetControlApi& client)
    : m_client(client)
{ }

QCoro::Task<AssetControlChangesPage> NativeAssetControlHistoryApi::changes(QString assetId,
                                                                           AssetControlChangesFilter filter, int page)
{
    // Called for its check alone; the result is not used.
    assetControlId(assetId);
    if (page < 1 || page > maxPage)
        throw AssetControlHistoryArgumentError(QStringLiteral("The page must be from 1 to 100000."),
                                               QStringLiteral("page"));
    AssetControlHistoryQuery query{{QStringLiteral("page"), QString::number(page)}};
    query.append(filter.query());
    auto reading = m_client.readHistoryJson(assetId, QStringLiteral("changes"), std::move(query));
    // The coroutine takes its arguments by value because it needs them after the wait, when this
    // call has long returned. The request above has to be built first, since the id and filter are
    // moved from here.
    return readChanges(std::move(reading), std::move(assetId), std::move(filter), page);
}

QCoro::Task<AssetControlDeviceLogPage>
NativeAssetControlHistoryApi::deviceLog(QString assetId, AssetControlHistoryDates dates, std::optional<QString> cursor)
{
    assetControlId(assetId);
    dates.validateDeviceRange();
    // Both dates or neither: a start without an end is refused, while no dates at all pass this
    // test.
    if (dates.from().has_value() != dates.to().has_value())
        throw AssetControlHistoryArgumentError(oneDeviceDate);
    if (cursor) {
        try {
            assetControlHistoryCursor(*cursor);
        } catch (const AssetControlHistoryFormatError& error) {
            // The cursor rule reports a format error, as suits a reply. Here the caller supplied
            // the cursor, so the same message is passed on as an argument error that names the
            // field.
            throw AssetControlHistoryArgumentError(error.message(), QStringLiteral("cursor"));
        }
    }
    AssetControlHistoryQuery query{{QStringLiteral("limit"), QString::number(deviceLogLimit)}};
    query.append(dates.query());
    // Left out for the first page, which is asked for by the limit and dates alone.
    if (cursor)
        query.append({QStringLiteral("cursor"), *cursor});
    auto reading = m_client.readHistoryJson(assetId, QStringLiteral("device-log"), std::move(query));
    // The cursor goes along as well, so that the reply's next cursor can be compared with the one
    // just sent.
    return readDeviceLog(std::move(reading), std::move(assetId), std::move(dates), std::move(cursor));
}

QCoro::Task<> NativeAssetControlHistoryApi::verifyAccount()
{
    return m_client.verifyAccount();
}

} // namespace vantorel
