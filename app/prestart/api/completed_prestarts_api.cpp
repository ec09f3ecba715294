/*
 * Reads the signed-in person's own completed pre-starts across assets and refuses replies that do
 * not match the request. Each call checks that the account is current on both sides of the await,
 * and JSON replies then pass an owner check followed by a content check. The filters given to
 * list() are used twice, once for the request and once to verify that the returned page respects
 * them. An account mismatch and an incomplete reply raise the same exception type, but only the
 * first carries a code.
 */
#include "prestart/api/completed_prestarts_api.h"

#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/api/prestart_history_checks.h"

#include <string>
#include <utility>

namespace vantorel {

namespace {

using namespace prestart_history_checks;

[[noreturn]] void completedAccountChanged()
{
    throw OnlinePrestartException(prestart_history_text::completedAccountChanged.toString(), std::nullopt,
                                  prestart_history_text::accountChangedCode.toString());
}

[[noreturn]] void completedIncomplete()
{
    throw OnlinePrestartException(prestart_history_text::completedIncomplete.toString());
}

// Runs before the content checks in both checkPage() and checkDetail(), so another person's reply
// is reported as an account change even when its rows are malformed too.
void checkCompletedOwner(const Json& reply, qint64 websiteUserId)
{
    const Json* version = jsonMember(reply, "version");
    if (!version || jsonInt64(*version) != 1 || validId(jsonMember(reply, "website_user_id")) != websiteUserId)
        completedAccountChanged();
}

// A completed row: its start when every member stands.
std::optional<qint64> completedRow(const Json& row, qint64 websiteUserId)
{
    // The operator's id is required here and must be the account's own, while any valid asset id
    // will do, because this history follows a person rather than an asset.
    if (!row.is_object() || !validId(jsonMember(row, "id")) || !validId(jsonMember(row, "asset_id"))
        || validId(jsonMember(row, "operator_website_user_id")) != websiteUserId
        || !isPrestartStatus(jsonMember(row, "pre_start_status")) || !isAbsent(jsonMember(row, "split_from")))
        return std::nullopt;
    const Json* inUse = jsonMember(row, "in_use");
    if (!inUse || !inUse->is_boolean() || !isText(jsonMember(row, "asset_name"))
        || !isText(jsonMember(row, "asset_reference")))
        return std::nullopt;
    return rowTimes(row);
}

} // namespace

CompletedPrestartsApi::CompletedPrestartsApi(OnlinePrestartApi& api, qint64 websiteUserId, IsCurrent isCurrent)
    : m_api(api)
    , m_websiteUserId(websiteUserId)
    , m_isCurrent(std::move(isCurrent))
{ }

// Without a callback this does nothing, and the owner named in the reply is then the only account
// check.
void CompletedPrestartsApi::checkActive() const
{
    if (m_isCurrent && !m_isCurrent())
        completedAccountChanged();
}

void CompletedPrestartsApi::checkPage(const Json& reply, qint64 websiteUserId, int limit,
                                      const std::optional<QString>& cursor, const std::optional<QDateTime>& start,
                                      const std::optional<QDateTime>& end)
{
    checkCompletedOwner(reply, websiteUserId);
    if (!pageHolds(reply, limit, cursor))
        completedIncomplete();
    // The bounds become plain instants once, before the rows are walked, so each row needs only
    // number comparisons; a bound that was not given stays empty and limits nothing.
    const std::optional<qint64> from = start ? std::optional(instantOf(*start)) : std::nullopt;
    const std::optional<qint64> until = end ? std::optional(instantOf(*end)) : std::nullopt;
    const bool rows = rowsHold(reply["results"], [&](const Json& row) -> std::optional<qint64> {
        const std::optional<qint64> at = completedRow(row, websiteUserId);
        // The range includes its start and excludes its end: with bounds 100 and 200, rows at 100
        // and 199 pass and one at 200 does not. Adjoining ranges therefore never share a row. A
        // row out of range is refused like a malformed one.
        if (!at || (from && *at < *from) || (until && *at >= *until))
            return std::nullopt;
        return at;
    });
    if (!rows)
        completedIncomplete();
}

void CompletedPrestartsApi::checkDetail(const Json& reply, qint64 websiteUserId, qint64 prestartId)
{
    checkCompletedOwner(reply, websiteUserId);
    // For pre-start 34 the media base is "/api/v1/prestart/online/history/34/", without an asset
    // part. The id is compared as well, since a valid row of the same person could still be a
    // different pre-start.
    if (!completedRow(reply, websiteUserId) || validId(jsonMember(reply, "id")) != prestartId
        || !detailBodyHolds(reply, "/api/v1/prestart/online/history/" + std::to_string(prestartId) + "/"))
        completedIncomplete();
}

QCoro::Task<Json> CompletedPrestartsApi::list(std::optional<QString> cursor, std::optional<QDateTime> end, int limit,
                                              std::optional<QDateTime> start)
{
    checkActive();
    // Checked before the request, so filters that do not hold cost no exchange and get their own
    // text instead of an incomplete reply.
    if (!filtersHold(limit, cursor, start, end))
        throw OnlinePrestartException(prestart_history_text::invalidFilters.toString());
    auto asked = m_api.completedHistory(start, end, cursor, limit);
    Json reply = co_await asked;
    checkActive();
    checkPage(reply, m_websiteUserId, limit, cursor, start, end);
    co_return reply;
}

QCoro::Task<Json> CompletedPrestartsApi::detail(qint64 prestartId)
{
    checkActive();
    // No stored pre-start is expected below id 1, so this ends as incomplete without asking the
    // platform.
    if (prestartId < 1)
        completedIncomplete();
    auto asked = m_api.completedHistoryDetail(prestartId);
    Json reply = co_await asked;
    checkActive();
    checkDetail(reply, m_websiteUserId, prestartId);
    co_return reply;
}

QCoro::Task<QByteArray> CompletedPrestartsApi::media(QString path)
{
    checkActive();
    auto asked = m_api.completedHistoryMedia(std::move(path));
    QByteArray bytes = co_await asked;
    // The bytes carry no account to compare, so a change during the download can only be noticed
    // here, before they are handed over.
    checkActive();
    co_return bytes;
}

} // namespace vantorel
