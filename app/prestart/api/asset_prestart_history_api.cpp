/*
 * Fetches one asset's pre-start history through the online client and hands a reply on only after
 * checking it against the asset and account it was asked for. list(), detail() and media() share
 * one order: confirm that the owner is still current, await the reply, confirm again, then
 * validate any JSON. The owner is checked before the content, so a reply for another account is
 * reported as an account change and a malformed one as incomplete. The static checks hold no state
 * and can be run on a reply alone.
 */
#include "prestart/api/asset_prestart_history_api.h"

#include "prestart/api/completed_prestarts_api.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/api/prestart_history_checks.h"

#include <string>
#include <utility>

namespace vantorel {

namespace {

using namespace prestart_history_checks;

// A reply has to repeat these two values exactly, or the whole page is refused, so they must
// change together with the platform's.
constexpr qint64 recentIssuesWindowDays = 7;
constexpr qint64 recentIssuesMinimumCount = 5;

// Carries a code as well as a text, which lets a caller tell a changed account from an incomplete
// reply, whose exception has none.
[[noreturn]] void assetAccountChanged()
{
    throw OnlinePrestartException(prestart_history_text::assetAccountChanged.toString(), std::nullopt,
                                  prestart_history_text::accountChangedCode.toString());
}

[[noreturn]] void assetIncomplete()
{
    throw OnlinePrestartException(prestart_history_text::assetIncomplete.toString());
}

// The owner of a reply: "version" 1 and the account under `key`.
void checkAssetOwner(const Json& reply, const char* key, qint64 websiteUserId)
{
    // A value that cannot be read as a number gives an empty optional, which never equals 1 or an
    // id, so a wrong type is refused just like a wrong value.
    const Json* version = jsonMember(reply, "version");
    if (!version || jsonInt64(*version) != 1 || validId(jsonMember(reply, key)) != websiteUserId)
        assetAccountChanged();
}

bool isHistoryBoolean(const Json* value)
{
    // Demands a real JSON boolean; a missing member, 0 or "true" does not pass.
    return value && value->is_boolean();
}

// An asset row: its start when every member stands and it is a row of `assetId`.
std::optional<qint64> assetRow(const Json& row, qint64 assetId)
{
    // A row that names another row in "split_from" is refused, as is one of a different asset.
    if (!row.is_object() || !validId(jsonMember(row, "id")) || validId(jsonMember(row, "asset_id")) != assetId
        || !isPrestartStatus(jsonMember(row, "pre_start_status")) || !isAbsent(jsonMember(row, "split_from")))
        return std::nullopt;
    if (!isHistoryBoolean(jsonMember(row, "in_use")) || !isHistoryBoolean(jsonMember(row, "has_reported_issues"))
        || !isHistoryBoolean(jsonMember(row, "is_on_hire_checklist")))
        return std::nullopt;
    if (!isText(jsonMember(row, "asset_name")) || !isText(jsonMember(row, "asset_reference"))
        || !isText(jsonMember(row, "operator_name")))
        return std::nullopt;
    // The operator's id may be absent, but one that is present has to be valid.
    const Json* operatorId = jsonMember(row, "operator_website_user_id");
    if (!isAbsent(operatorId) && !validId(operatorId))
        return std::nullopt;
    // The times are judged last, and their result is the row's start; none here refuses the row as
    // well.
    return rowTimes(row);
}

// Accepts the summary only when its parts agree with each other. The count is not compared with
// the minimum, so a count of 3 passes when the rest holds.
bool recentIssuesHold(const Json* issues, qint64 assetId)
{
    if (!issues || !issues->is_object() || !validTime(jsonMember(*issues, "checked_at")))
        return false;
    const Json* window = jsonMember(*issues, "window_days");
    const Json* minimum = jsonMember(*issues, "minimum_count");
    const Json* count = jsonMember(*issues, "count");
    if (!window || jsonInt64(*window) != recentIssuesWindowDays || !minimum
        || jsonInt64(*minimum) != recentIssuesMinimumCount || !count)
        return false;
    const std::optional<qint64> issueCount = jsonInt64(*count);
    if (!issueCount || *issueCount < 0)
        return false;
    const Json* latest = jsonMember(*issues, "latest");
    // Count and latest row must tell the same story: no latest row requires a count of 0, while a
    // count of 3 needs a valid row of this asset whose "has_reported_issues" is true.
    if (isAbsent(latest))
        return *issueCount == 0;
    const Json* reported = jsonMember(*latest, "has_reported_issues");
    return *issueCount > 0 && assetRow(*latest, assetId) && reported && reported->is_boolean()
        && reported->get<bool>();
}

} // namespace

AssetPrestartHistoryApi::AssetPrestartHistoryApi(OnlinePrestartApi& api, qint64 assetId, qint64 websiteUserId,
                                                 Json identity, IsCurrent isCurrent)
    : m_api(api)
    , m_assetId(assetId)
    , m_websiteUserId(websiteUserId)
    , m_identity(std::move(identity))
    , m_isCurrent(std::move(isCurrent))
{ }

// Called before and after each await. An id below 1 can never match a reply, so it fails before a
// request is made; an empty m_isCurrent means the account is not watched.
void AssetPrestartHistoryApi::checkActive() const
{
    if (m_assetId < 1 || m_websiteUserId < 1)
        assetIncomplete();
    if (m_isCurrent && !m_isCurrent())
        assetAccountChanged();
}

void AssetPrestartHistoryApi::checkPage(const Json& reply, qint64 assetId, qint64 websiteUserId, int limit,
                                        const std::optional<QString>& cursor)
{
    checkAssetOwner(reply, "website_user_id", websiteUserId);
    // The conditions stop at the first failure, so "results" is read only after pageHolds() has
    // accepted the reply.
    if (validId(jsonMember(reply, "asset_id")) != assetId || !pageHolds(reply, limit, cursor)
        || !rowsHold(reply["results"], [assetId](const Json& row) { return assetRow(row, assetId); })
        || !recentIssuesHold(jsonMember(reply, "recent_issues"), assetId))
        assetIncomplete();
}

void AssetPrestartHistoryApi::checkDetail(const Json& reply, qint64 assetId, qint64 websiteUserId,
                                          qint64 prestartId)
{
    checkAssetOwner(reply, "requesting_website_user_id", websiteUserId);
    // Asset 12 and pre-start 34 give "/api/v1/prestart/online/assets/12/history/34/", the base
    // against which the detail's body is checked.
    const std::string mediaBase = "/api/v1/prestart/online/assets/" + std::to_string(assetId) + "/history/"
        + std::to_string(prestartId) + "/";
    if (!assetRow(reply, assetId) || validId(jsonMember(reply, "id")) != prestartId
        || !detailBodyHolds(reply, mediaBase))
        assetIncomplete();
}

QCoro::Task<Json> AssetPrestartHistoryApi::list(int limit, std::optional<QString> cursor)
{
    checkActive();
    if (!filtersHold(limit, cursor))
        throw OnlinePrestartException(prestart_history_text::invalidFilters.toString());
    auto asked = m_api.assetHistory(m_assetId, m_identity, cursor, limit);
    Json reply = co_await asked;
    // The account may have changed during the wait; this check comes first so that the reply is
    // dropped without being examined.
    checkActive();
    checkPage(reply, m_assetId, m_websiteUserId, limit, cursor);
    co_return reply;
}

QCoro::Task<Json> AssetPrestartHistoryApi::detail(qint64 prestartId)
{
    checkActive();
    if (prestartId < 1)
        assetIncomplete();
    // A detail reply is itself shaped like a row, which is why checkDetail() can run the row check
    // on it.
    auto asked = m_api.assetHistoryDetail(m_assetId, prestartId, m_identity);
    Json reply = co_await asked;
    checkActive();
    checkDetail(reply, m_assetId, m_websiteUserId, prestartId);
    co_return reply;
}

QCoro::Task<QByteArray> AssetPrestartHistoryApi::media(QString path)
{
    checkActive();
    auto asked = m_api.assetHistoryMedia(m_assetId, std::move(path), m_identity);
    QByteArray bytes = co_await asked;
    // Raw bytes name no owner that could be compared, so asking again whether the account is
    // current is what keeps a late photo from the next person.
    checkActive();
    co_return bytes;
}

} // namespace vantorel
