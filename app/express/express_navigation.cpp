/*
 * Sorts platform paths into the sections of the express shell and supplies each section's text,
 * label and icon name. An address is reduced to its encoded path, which is then compared with
 * fixed paths, prefixes and whole-string patterns until one fits. It keeps no state apart from the
 * compiled patterns, and a path that nothing claims yields no destination.
 */
#include "express/express_navigation.h"

#include "core/validation.h"
#include <QMetaEnum>
#include <QRegularExpression>

namespace vantorel {

// The name comes from Qt's meta-object data, so renaming an enumerator changes this text: inbox
// gives "ExpressDestination.inbox".
QString expressDestinationText(ExpressDestination destination)
{
    const QMetaEnum meta = QMetaEnum::fromType<ExpressDestination>();
    return QStringLiteral("ExpressDestination.") + QString::fromLatin1(meta.valueToKey(int(destination)));
}

QString expressDestinationLabel(ExpressDestination destination)
{
    switch (destination) {
    case ExpressDestination::home:
        return QStringLiteral("Home");
    case ExpressDestination::map:
        return QStringLiteral("Map");
    case ExpressDestination::inbox:
        return QStringLiteral("Inbox");
    case ExpressDestination::notifications:
        return QStringLiteral("Notifications");
    case ExpressDestination::reports:
        return QStringLiteral("Reports");
    case ExpressDestination::prestarts:
        return QStringLiteral("Pre-starts");
    case ExpressDestination::installer:
        return QStringLiteral("Installer");
    case ExpressDestination::account:
        return QStringLiteral("Account");
    }
    // Reached only by a value outside the enum. With no default case, compilers can warn when a
    // new destination lacks a label.
    return {};
}

QString expressDestinationIcon(ExpressDestination destination)
{
    switch (destination) {
    case ExpressDestination::home:
        return QStringLiteral("home");
    case ExpressDestination::map:
        return QStringLiteral("map");
    case ExpressDestination::inbox:
        return QStringLiteral("inbox");
    case ExpressDestination::notifications:
        return QStringLiteral("bell");
    case ExpressDestination::reports:
        return QStringLiteral("report");
    case ExpressDestination::prestarts:
        return QStringLiteral("checklist");
    case ExpressDestination::installer:
        return QStringLiteral("antenna");
    case ExpressDestination::account:
        return QStringLiteral("person");
    }
    return {};
}

std::optional<ExpressDestination> ExpressNavigation::destination(const QUrl& address)
{
    // Stays percent-encoded, so an escaped slash (%2F) cannot pass for a path separator.
    return destinationOfPath(address.path(QUrl::FullyEncoded));
}

// The first match wins. Comparison is case-sensitive and exact paths need their final slash:
// "/map/" is the map, "/map" is none.
std::optional<ExpressDestination> ExpressNavigation::destinationOfPath(const QString& path)
{
    using D = ExpressDestination;
    static const QRegularExpression reportJob =
        validation::wholeStringPattern(QStringLiteral("/api/report-jobs/[0-9a-fA-F-]+/download/(?:[1-9][0-9]*/)?"));
    // Numbers may not start with zero: "/download/12/" matches, "/download/012/" does not.
    static const QRegularExpression download = validation::wholeStringPattern(QStringLiteral("/download/[1-9][0-9]*/"));
    static const QRegularExpression providerPage =
        validation::wholeStringPattern(QStringLiteral("/(?:connect|disconnect)-(?:google|microsoft|apple)/"));

    if (path == QLatin1String("/app/home/") || path == QLatin1String("/"))
        return D::home;
    if (path == QLatin1String("/map/") || path.startsWith(QLatin1String("/map-view/")))
        return D::map;
    if (path == QLatin1String("/native-hub/notifications/"))
        return D::inbox;
    // The prefix ends in a hyphen, so pages below "/notifications/" are not covered.
    if (path == QLatin1String("/notifications/") || path.startsWith(QLatin1String("/notification-")))
        return D::notifications;
    if (path == QLatin1String("/reports/") || path == QLatin1String("/automatic-reports/")
        || path.startsWith(QLatin1String("/report-")) || path.startsWith(QLatin1String("/reports/"))
        || reportJob.match(path).hasMatch() || download.match(path).hasMatch())
        return D::reports;
    // The first prefix has no closing slash, so it takes both "/pre-start/" and "/pre-starts/5/".
    if (path.startsWith(QLatin1String("/pre-start")) || path.startsWith(QLatin1String("/inductions/"))
        || path == QLatin1String("/app/offline-prestarts/"))
        return D::prestarts;
    if (path.startsWith(QLatin1String("/installer-page/")) || path.startsWith(QLatin1String("/installer/")))
        return D::installer;
    if (path == QLatin1String("/profile/") || path == QLatin1String("/account-deleted/")
        || path == QLatin1String("/website-user-history/") || path == QLatin1String("/change-password/")
        || path.startsWith(QLatin1String("/account/")) || providerPage.match(path).hasMatch())
        return D::account;
    // Asset pages belong to the map. Only the hyphenated form is a prefix: "/asset-settings/7/"
    // matches, "/asset_settings/7/" does not.
    if (path == QLatin1String("/asset_immobilisation/") || path == QLatin1String("/asset_settings/")
        || path.startsWith(QLatin1String("/asset-settings/")))
        return D::map;
    return std::nullopt;
}

} // namespace vantorel
