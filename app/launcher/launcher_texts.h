#pragma once

#include "launcher/offline_status.h"

#include <QColor>
#include <QList>
#include <QString>

namespace vantorel {

/// One badge of an option card: its text and its colour.
struct LauncherBadge
{
    QString text;
    QColor colour;

    bool operator==(const LauncherBadge&) const = default;
};

/// The texts and rules of the native home that depend on data: the pre-start card, the inbox
/// badge, the options grid and the log-out confirmation.
namespace launcher_texts {

inline constexpr QRgb notAcceptedColour = 0xFFC0392B;
inline constexpr QRgb waitingColour = 0xFFB9770E;

/// "synced just now", "synced 5 min ago", "synced 2 h ago", "synced 3 d ago".
QString syncAge(const QDateTime& lastSync, const QDateTime& now);
/// The pre-start card's subtitle: the set-up hint before the first sync, else the asset count
/// and the sync age.
QString offlineSubtitle(const OfflineStatus& status, const QDateTime& now);
/// The pre-start card's badges in order: not accepted, waiting, awaiting confirmation.
QList<LauncherBadge> offlineBadges(const OfflineStatus& status);
/// "Offline where supported" unless an amber badge shows; empty then.
QString offlineFootnote(const OfflineStatus& status);

/// The Inbox button's badge: the count up to 99, "99+" from 100, empty at 0 or below.
QString inboxBadge(int unread);

/// Cards per row of an options grid `availableWidth` wide at `textScale` (at least 1).
int gridColumns(double availableWidth, double textScale);

/// The log-out confirmation's text and confirm label for `pending` completed pre-starts.
QString logoutText(int pending, const QString& appName);
QString logoutConfirmLabel(int pending);

} // namespace launcher_texts
} // namespace vantorel
