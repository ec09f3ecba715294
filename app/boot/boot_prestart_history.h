#pragma once

#include "prestart/api/completed_prestarts_api.h"

#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

/// The sentences and codes of the router's completed pre-starts reader.
namespace boot_prestart_history_text {
inline constexpr QStringView signInFirst = u"Sign in and refresh the asset list to view your completed pre-starts.";
inline constexpr QStringView webSessionCode = u"web_session";
} // namespace boot_prestart_history_text

/// What one opening of the completed pre-starts keeps: the router's session it was opened
/// under, its still-current check, and the reader once made (each opening makes at most one).
struct BootPrestartHistorySource
{
    quint64 session = 0;
    std::function<bool()> isCurrent;
    std::unique_ptr<CompletedPrestartsApi> client;
};

} // namespace vantorel
