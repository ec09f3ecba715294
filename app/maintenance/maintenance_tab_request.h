#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace vantorel {

/// The maintenance workspace on one section ("orders", "guides", "parts", "service", "rules").
class NativeMaintenanceTabRequest
{
public:
    QString section = QStringLiteral("orders");
    std::optional<QString> recordId;
    std::optional<QString> clientId;

    QString title() const;
    /// Throws WorkspaceFormatException.
    static NativeMaintenanceTabRequest fromJson(const Json& json);
    Json toJson() const;
};

} // namespace vantorel
