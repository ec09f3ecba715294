#pragma once

#include <QString>

namespace vantorel {

/// The client UUIDs of online checklists a screen is submitting right now, for the whole
/// process. The screen adds its UUID once the submission is staged and takes it off once the
/// receipt or refusal is recorded, or when it closes; the background receipt reconciler leaves
/// every UUID in the set alone so that it never races the screen's own send. Nothing is stored,
/// and it is used from the UI thread only.
class OnlineChecklists
{
public:
    OnlineChecklists() = delete;

    static void opened(const QString& clientUuid);
    static void closed(const QString& clientUuid);
    static bool contains(const QString& clientUuid);
};

} // namespace vantorel
