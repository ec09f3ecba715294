#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace vantorel {

/// The asset control workspace in a scope ("all", "client", "customer" or "site").
class NativeAssetControlTabRequest
{
public:
    QString scopeType = QStringLiteral("all");
    std::optional<QString> scopeId;
    std::optional<QString> assetId;

    QString title() const { return QStringLiteral("Asset Control"); }
    /// Throws WorkspaceFormatException.
    static NativeAssetControlTabRequest fromJson(const Json& json);
    Json toJson() const;
};

} // namespace vantorel
