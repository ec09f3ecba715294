/*
 * Turns the offline counts, sync time, unread count and pending count into the wording of the
 * native home. The functions keep no state, and "now" is passed in, so the same input gives the
 * same text. The pre-start card takes its subtitle, badges and footnote from one OfflineStatus,
 * and offlineSubtitle relies on syncAge for its last part.
 */
#include "launcher/launcher_texts.h"

#include <algorithm>

namespace vantorel::launcher_texts {

QString syncAge(const QDateTime& lastSync, const QDateTime& now)
{
    // Negative when the last sync lies after now, as after a clock change; that also reads as
    // "synced just now". The divisions below drop the remainder, so 7199 seconds give "1 h ago".
    const qint64 seconds = lastSync.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("synced just now");
    if (seconds < 3600)
        return QStringLiteral("synced %1 min ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("synced %1 h ago").arg(seconds / 3600);
    return QStringLiteral("synced %1 d ago").arg(seconds / 86400);
}

QString offlineSubtitle(const OfflineStatus& status, const QDateTime& now)
{
    if (!status.lastSyncAt)
        return QStringLiteral("Not set up yet \u2014 connect once to prepare");
    const QString assets =
        status.cachedAssets == 1 ? QStringLiteral("1 asset") : QStringLiteral("%1 assets").arg(status.cachedAssets);
    // The early return above guarantees that lastSyncAt holds a value here.
    return assets + QStringLiteral("  \u00B7  ") + syncAge(*status.lastSyncAt, now);
}

QList<LauncherBadge> offlineBadges(const OfflineStatus& status)
{
    QList<LauncherBadge> badges;
    if (status.rejected > 0)
        badges.append({QStringLiteral("%1 not accepted \u2014 needs attention").arg(status.rejected),
                       QColor::fromRgba(notAcceptedColour)});
    if (status.waiting > 0)
        badges.append({QStringLiteral("%1 waiting to upload").arg(status.waiting), QColor::fromRgba(waitingColour)});
    if (status.awaitingConfirmation > 0)
        badges.append({QStringLiteral("%1 awaiting online confirmation").arg(status.awaitingConfirmation),
                       QColor::fromRgba(waitingColour)});
    return badges;
}

QString offlineFootnote(const OfflineStatus& status)
{
    // A rejected count alone does not hide the footnote.
    if (status.waiting > 0 || status.awaitingConfirmation > 0)
        return {};
    return QStringLiteral("Offline where supported");
}

QString inboxBadge(int unread)
{
    if (unread <= 0)
        return {};
    if (unread >= 100)
        return QStringLiteral("99+");
    return QString::number(unread);
}

int gridColumns(double availableWidth, double textScale)
{
    // A text scale below 1 counts as 1, so small text never lowers the width needed for two
    // columns: 324 at scale 1, 480 at scale 1.5.
    const double scale = std::max(1.0, textScale);
    return availableWidth >= 2 * 156 * scale + 12 ? 2 : 1;
}

QString logoutText(int pending, const QString& appName)
{
    if (pending <= 0)
        return QStringLiteral("You will need to sign in again to use %1 on this device.").arg(appName);
    if (pending == 1)
        return QStringLiteral("One completed pre-start is still saved on this device and has not uploaded yet. "
                              "It stays on the device and will upload once there is signal, but nobody can "
                              "see it until then.");
    return QStringLiteral("%1 completed pre-starts are still saved on this device and have not uploaded yet. "
                          "They stay on the device and will upload once there is signal, but nobody can see "
                          "them until then.")
        .arg(pending);
}

QString logoutConfirmLabel(int pending)
{
    return pending <= 0 ? QStringLiteral("Log out") : QStringLiteral("Log out anyway");
}

} // namespace vantorel::launcher_texts
