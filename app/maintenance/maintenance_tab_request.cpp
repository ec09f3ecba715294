#include "maintenance/maintenance_tab_request.h"

#include "desktop/native_tab_requests.h"
#include "desktop/native_tab_scopes.h"
#include "desktop/workspace_format_exception.h"

#include <QHash>
#include <QStringList>

namespace vantorel {

QString NativeMaintenanceTabRequest::title() const
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("orders"), QStringLiteral("Work orders")},
        {QStringLiteral("guides"), QStringLiteral("Work order guides")},
        {QStringLiteral("parts"), QStringLiteral("Parts")},
        {QStringLiteral("service"), QStringLiteral("Service notifications")},
        {QStringLiteral("rules"), QStringLiteral("Maintenance rules")},
    };
    return QStringLiteral("Maintenance · ") + labels.value(section, section);
}

NativeMaintenanceTabRequest NativeMaintenanceTabRequest::fromJson(const Json& json)
{
    static const QStringList sections{QStringLiteral("orders"), QStringLiteral("guides"), QStringLiteral("parts"),
                                      QStringLiteral("service"), QStringLiteral("rules")};
    const Json* value = json.is_object() ? jsonMember(json, "section") : nullptr;
    const std::optional<QString> section = value ? jsonString(*value) : std::nullopt;
    if (!section || !sections.contains(*section))
        throw WorkspaceFormatException("Invalid maintenance section.");
    NativeMaintenanceTabRequest request;
    request.section = *section;
    request.recordId = optionalTabRequestId(json, "record_id", "Invalid maintenance record.");
    request.clientId = optionalTabRequestId(json, "client_id", "Invalid maintenance record.");
    return request;
}

Json NativeMaintenanceTabRequest::toJson() const
{
    Json json = Json::object();
    json["section"] = jsonText(section);
    if (recordId)
        json["record_id"] = jsonText(*recordId);
    if (clientId)
        json["client_id"] = jsonText(*clientId);
    return json;
}

void NativeWorkspaceTabScope::updateMaintenanceRequest(const NativeMaintenanceTabRequest& request) const
{
    updateAreaRequest(request.toJson());
}

} // namespace vantorel
