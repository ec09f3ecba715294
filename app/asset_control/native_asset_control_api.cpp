#include "asset_control/native_asset_control_api.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

#include <QSet>

#include <stdexcept>

namespace vantorel {

namespace {

using Flags = AssetControlException::Flags;

constexpr qsizetype maxBulkAssetsControlApi = 100;

const QString sessionExpired = QStringLiteral("Your session changed or expired. Reopen Asset Control.");
const QString accountChanged = QStringLiteral("Your account changed. Reopen Asset Control.");
const QString unexpectedData = QStringLiteral("Asset Control returned unexpected data. Reload and try again.");
const QString editConflict = QStringLiteral("These assets were changed elsewhere. Reload and try again.");
const QString needsUpdate = QStringLiteral("Asset Control needs the latest platform update.");
const QString forbidden = QStringLiteral("You do not have permission to change these assets.");
const QString notFound = QStringLiteral("This asset is no longer available.");
const QString unreachable = QStringLiteral("Could not reach Asset Control. Try again.");
const QString invalidAssetData = QStringLiteral("The server returned invalid asset data. Refresh and try again.");
const QString editorDiffers = QStringLiteral("The asset editor identity differs.");
const QString selectionDiffers = QStringLiteral("The bulk asset selection differs.");
const QString resultDiffers = QStringLiteral("The bulk asset result differs.");
const QString itemsDiffer = QStringLiteral("The updated assets differ from the action.");
const QString moveWithFields = QStringLiteral("A move cannot edit other fields.");
const QString invalidFields = QStringLiteral("Invalid fields for this bulk action.");
const QString invalidSelection = QStringLiteral("Choose between 1 and 100 distinct assets.");

AssetControlException plain(const QString& sentence)
{
    return AssetControlException(sentence, Flags{});
}

QSet<QString> idSet(const QStringList& ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

QStringList idsOf(const QList<AssetControlRevision>& revisions)
{
    QStringList ids;
    for (const AssetControlRevision& revision : revisions)
        ids.append(revision.assetId);
    return ids;
}

void checkSelection(const QList<AssetControlRevision>& revisions)
{
    const QStringList ids = idsOf(revisions);
    if (ids.isEmpty() || ids.size() > maxBulkAssetsControlApi || idSet(ids).size() != ids.size())
        throw plain(invalidSelection);
}

Json revisionsJson(const QList<AssetControlRevision>& revisions)
{
    Json list = Json::array();
    for (const AssetControlRevision& revision : revisions)
        list.push_back(revision.toJson());
    return list;
}

} // namespace

NativeAssetControlApi::NativeAssetControlApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId)
    : m_state(std::make_shared<State>())
{
    if (!client)
        throw std::invalid_argument("Asset control needs a platform client.");
    m_state->websiteUserId = assetControlId(websiteUserId);
    m_state->client = std::move(client);
}

NativeAssetControlApi::~NativeAssetControlApi()
{
    close();
}

void NativeAssetControlApi::close()
{
    m_state->session.reset();
    m_state->client->close();
}

bool NativeAssetControlApi::isClosed() const
{
    return m_state->client->isClosed();
}

AssetControlException NativeAssetControlApi::translate(const LiveMapException& error)
{
    const std::optional<int> status = error.statusCode();
    // The pipeline saw another session after a wait: another account signed in meanwhile.
    if (error.message() == live_map_text::accountChanged)
        return AssetControlException(accountChanged, Flags{false, true, true, false});
    if (error.needsSignIn())
        return AssetControlException(sessionExpired, Flags{false, true, false, false}, status);
    if (status == 409)
        return AssetControlException(editConflict, Flags{false, false, false, true}, status);
    if (status == 405 || status == 501)
        return AssetControlException(needsUpdate, Flags{true, false, false, false}, status);
    if (status == 403)
        return AssetControlException(forbidden, Flags{}, status);
    if (status == 404)
        return AssetControlException(notFound, Flags{}, status);
    if (error.connectionFailure() || error.cancelled() || !status)
        return AssetControlException(error.message(), Flags{}, status);
    return AssetControlException(unreachable, Flags{}, status);
}

QCoro::Task<> NativeAssetControlApi::verifySession()
{
    return verify(m_state);
}

QCoro::Task<AssetControlEditorData> NativeAssetControlApi::loadEditor(QString assetId)
{
    assetControlId(assetId);
    return editor(m_state, std::move(assetId));
}

QCoro::Task<AssetControlDetail> NativeAssetControlApi::detail(QString assetId)
{
    assetControlId(assetId);
    return assetDetail(m_state, std::move(assetId));
}

QCoro::Task<AssetControlBulkOptions> NativeAssetControlApi::loadBulkOptions(QList<AssetControlRevision> revisions)
{
    checkSelection(revisions);
    return options(m_state, std::move(revisions));
}

QCoro::Task<AssetControlBulkResult> NativeAssetControlApi::bulkMutate(QList<AssetControlRevision> revisions,
                                                                      QString operation, Json fields,
                                                                      std::optional<QString> siteId)
{
    checkSelection(revisions);
    static const QStringList operations{QStringLiteral("edit"), QStringLiteral("move"), QStringLiteral("activate"),
                                        QStringLiteral("deactivate"), QStringLiteral("activation_ready")};
    if (!operations.contains(operation))
        throw plain(invalidFields);
    const bool hasFields = fields.is_object() && !fields.empty();
    if (!fields.is_object())
        throw plain(invalidFields);
    if (operation == u"move") {
        if (hasFields)
            throw plain(moveWithFields);
        if (!siteId)
            throw plain(invalidFields);
        assetControlId(*siteId);
    } else if (siteId || hasFields != (operation == u"edit")) {
        throw plain(invalidFields);
    }
    return mutate(m_state, std::move(revisions), std::move(operation), std::move(fields), std::move(siteId));
}

QCoro::Task<> NativeAssetControlApi::verify(std::shared_ptr<State> state)
{
    std::optional<QString> value;
    try {
        auto read = state->client->readSession();
        value = co_await read;
    } catch (const LiveMapException&) {
        // No session, or one that cannot be sent.
    }
    if (!value || value->isEmpty())
        throw AssetControlException(sessionExpired, Flags{false, true, false, false});
    if (state->session && *state->session != *value)
        throw AssetControlException(accountChanged, Flags{false, true, true, false});
    state->session = value;
}

QCoro::Task<Json> NativeAssetControlApi::call(std::shared_ptr<State> state, QString path, std::optional<Json> body)
{
    auto before = verify(state);
    co_await before;
    Json reply;
    try {
        if (body) {
            auto sent = state->client->postJson(RequestContext{}, path, std::move(*body));
            reply = co_await sent;
        } else {
            auto sent = state->client->getJson(RequestContext{}, path);
            reply = co_await sent;
        }
    } catch (const LiveMapException& error) {
        throw translate(error);
    }
    auto after = verify(state);
    co_await after;
    const Json* version = jsonMember(reply, "version");
    const Json* user = jsonMember(reply, "website_user_id");
    if (!version || jsonInt64(*version) != 1 || !user || jsonInt64(*user) != state->websiteUserId.toLongLong())
        throw plain(unexpectedData);
    co_return reply;
}

QCoro::Task<AssetControlDetail> NativeAssetControlApi::assetDetail(std::shared_ptr<State> state, QString assetId)
{
    // The default visibility is the platform's own, so no visibility query is sent.
    auto sent = call(state, QStringLiteral("/native-asset-control/assets/") + assetId + QLatin1Char('/'), std::nullopt);
    const Json reply = co_await sent;
    AssetControlDetail detail;
    try {
        detail = asset_control_json::detail(reply);
    } catch (const std::invalid_argument&) {
        throw plain(invalidAssetData);
    }
    if (detail.assetId != assetId)
        throw plain(invalidAssetData);
    co_return detail;
}

QCoro::Task<AssetControlEditorData> NativeAssetControlApi::editor(std::shared_ptr<State> state, QString assetId)
{
    auto sent =
        call(state, QStringLiteral("/native-asset-control/assets/") + assetId + QStringLiteral("/edit/"), std::nullopt);
    const Json reply = co_await sent;
    AssetControlEditorData data;
    try {
        data = asset_control_json::editorData(reply);
    } catch (const std::invalid_argument&) {
        throw plain(unexpectedData);
    }
    if (data.assetId != assetId)
        throw plain(editorDiffers);
    co_return data;
}

QCoro::Task<AssetControlBulkOptions> NativeAssetControlApi::options(std::shared_ptr<State> state,
                                                                    QList<AssetControlRevision> revisions)
{
    auto sent =
        call(state, QStringLiteral("/native-asset-control/bulk-options/"), Json{{"assets", revisionsJson(revisions)}});
    const Json reply = co_await sent;
    AssetControlBulkOptions options;
    try {
        options = asset_control_json::bulkOptions(reply);
    } catch (const std::invalid_argument&) {
        throw plain(unexpectedData);
    }
    if (idSet(options.assetIds) != idSet(idsOf(revisions)) || options.assetIds.size() != revisions.size())
        throw plain(selectionDiffers);
    co_return options;
}

QCoro::Task<AssetControlBulkResult> NativeAssetControlApi::mutate(std::shared_ptr<State> state,
                                                                  QList<AssetControlRevision> revisions,
                                                                  QString operation, Json fields,
                                                                  std::optional<QString> siteId)
{
    Json body{{"operation", operation.toStdString()}, {"assets", revisionsJson(revisions)}};
    if (operation == u"edit")
        body["fields"] = std::move(fields);
    if (siteId)
        body["site_id"] = siteId->toStdString();
    auto sent = call(state, QStringLiteral("/native-asset-control/bulk/"), std::move(body));
    const Json reply = co_await sent;
    AssetControlBulkResult result;
    try {
        result = asset_control_json::bulkResult(reply);
    } catch (const std::invalid_argument&) {
        throw plain(unexpectedData);
    }
    const QStringList asked = idsOf(revisions);
    if (result.operation != operation || idSet(result.appliedIds) != idSet(asked)
        || result.appliedIds.size() != asked.size())
        throw plain(resultDiffers);
    if (siteId)
        for (const AssetControlAsset& asset : std::as_const(result.items))
            if (asset.siteId != siteId)
                throw plain(itemsDiffer);
    co_return result;
}

} // namespace vantorel
