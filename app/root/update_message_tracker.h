#pragma once

#include <QString>

#include <optional>

namespace vantorel {

/// Decides which update-preparation messages the root shows: each new message once, the same
/// message again only after the lifecycle reported none in between.
class UpdateMessageTracker
{
public:
    /// Takes the lifecycle's current message; answers the text to show now, if any.
    std::optional<QString> take(const std::optional<QString>& current);

    std::optional<QString> lastMessage() const { return m_last; }

private:
    std::optional<QString> m_last;
};

} // namespace vantorel
