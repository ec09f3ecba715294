#pragma once

#include "native_hub/native_hub_local_result.h"
#include "native_hub/native_hub_models.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

namespace vantorel {

/// What a hub screen closes with for the router to carry out: a local result runs its own
/// opener; otherwise the action opens with the title and the time.
struct NativeHubSelection
{
    std::optional<NativeHubAction> action;
    std::optional<NativeHubLocalResult> localResult;
    QString title;
    std::optional<QDateTime> occurredAt;
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::NativeHubSelection)
