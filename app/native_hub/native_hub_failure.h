#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace vantorel {

/// The sentence a hub screen shows for a failure: the server-update sentence for status 404 or
/// 405, a platform failure's own sentence, else `fallback`.
QString nativeHubFailureSentence(const std::exception_ptr& error, const QString& fallback);
/// The HTTP status of a platform failure, or none.
std::optional<int> nativeHubFailureStatus(const std::exception_ptr& error);

inline constexpr char16_t nativeHubNeedsServerUpdate[] = u"This feature needs the Vantorel server update.";

} // namespace vantorel
