/*
 * Turns an Asset Control tab request into JSON metadata and back, refusing metadata that does not
 * fit exactly. Reading checks the keys first, then the scope type, then the ids, and throws
 * WorkspaceFormatException at the first fault. Writing leaves out absent ids, and a tab scope
 * passes the written form on as its area request.
 */
#include "asset_control/asset_control_tab_request.h"

#include "core/json.h"
#include "desktop/native_tab_requests.h"
#include "desktop/native_tab_scopes.h"
#include "desktop/workspace_format_exception.h"

#include <QSet>
#include <QStringList>

namespace vantorel {

NativeAssetControlTabRequest NativeAssetControlTabRequest::fromJson(const Json& json)
{
    if (!json.is_object())
        throw WorkspaceFormatException("Invalid Asset Control metadata.");
    static const QSet<QString> keys{QStringLiteral("scope_type"), QStringLiteral("scope_id"),
                                    QStringLiteral("asset_id")};
    // One unknown key refuses the whole request, so a new member must be added here as well as in
    // toJson.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (!keys.contains(jsonQString(it.key())))
            throw WorkspaceFormatException("Invalid Asset Control metadata.");
    static const QStringList scopes{QStringLiteral("all"), QStringLiteral("client"), QStringLiteral("customer"),
                                    QStringLiteral("site")};
    const Json* type = jsonMember(json, "scope_type");
    const std::optional<QString> scopeType = type ? jsonString(*type) : std::nullopt;
    if (!scopeType || !scopes.contains(*scopeType))
        throw WorkspaceFormatException("Invalid Asset Control scope.");
    NativeAssetControlTabRequest request;
    request.scopeType = *scopeType;
    request.scopeId = optionalTabRequestId(json, "scope_id", "Invalid Asset Control record.");
    // An id must be there exactly when the scope is not "all": "client" without an id gives false
    // == false, "all" with one gives true == true, and both throw.
    if ((*scopeType == QLatin1String("all")) == request.scopeId.has_value())
        throw WorkspaceFormatException("Invalid Asset Control scope.");
    request.assetId = optionalTabRequestId(json, "asset_id", "Invalid Asset Control record.");
    return request;
}

Json NativeAssetControlTabRequest::toJson() const
{
    Json json = Json::object();
    json["scope_type"] = jsonText(scopeType);
    if (scopeId)
        json["scope_id"] = jsonText(*scopeId);
    if (assetId)
        json["asset_id"] = jsonText(*assetId);
    return json;
}

void NativeWorkspaceTabScope::updateAssetControlRequest(const NativeAssetControlTabRequest& request) const
{
    updateAreaRequest(request.toJson());
}

} // namespace vantorel
