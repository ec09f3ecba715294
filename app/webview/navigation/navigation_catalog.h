#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <optional>
#include <stdexcept>

namespace vantorel {

/// One entry of the platform's menu: a page an app lists, a favourite or the list of all apps.
struct NavigationPage
{
    QString title;
    QUrl url;
    /// Icon font class names as the platform page gives them; empty when none.
    QString icon;
    std::optional<QString> section;
    std::optional<QString> badge;
    bool active = false;

    Json toJson() const;
    friend bool operator==(const NavigationPage&, const NavigationPage&) = default;
};

/// One app of the platform's menu: its landing page and its own pages.
struct NavigationApp
{
    QString id;
    QString name;
    QString icon;
    QUrl url;
    QList<NavigationPage> pages;
    std::optional<QString> group;
    std::optional<QString> groupKey;
    bool isOverview = false;
    bool isCurrent = false;

    /// The app's own address as a page; active when the app is current and none of its other
    /// pages is.
    NavigationPage landingPage() const;
    Json toJson() const;
    friend bool operator==(const NavigationApp&, const NavigationApp&) = default;
};

/// A catalogue document that is not one; the message is one of the reader's fixed sentences.
class NavigationCatalogFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The signed-in account's app and page menu, as validated from a version-1 catalogue document:
/// what may not be opened is dropped and noted, so `complete` says whether anything was.
class NavigationCatalog
{
public:
    NavigationCatalog() = default;
    NavigationCatalog(QList<NavigationApp> apps, QList<NavigationPage> favourites,
                      std::optional<NavigationPage> allApps, bool complete, QStringList failedApps);

    /// Throws NavigationCatalogFormatError when `document` breaks a rule that no dropping mends.
    static NavigationCatalog fromJson(const Json& document, const QUrl& origin);
    /// The version-1 document that reads back as this catalogue.
    Json toJson() const;

    const QList<NavigationApp>& apps() const { return m_apps; }
    const QList<NavigationPage>& favourites() const { return m_favourites; }
    const std::optional<NavigationPage>& allApps() const { return m_allApps; }
    bool complete() const { return m_complete; }
    /// Names or ids of the apps left out or read only in part, first occurrence first.
    const QStringList& failedApps() const { return m_failedApps; }

    /// Every page in the order a chosen address is looked up: all apps, the favourites, then each
    /// app's landing page followed by its pages.
    QList<NavigationPage> pagesInLookupOrder() const;

    friend bool operator==(const NavigationCatalog&, const NavigationCatalog&) = default;

private:
    QList<NavigationApp> m_apps;
    QList<NavigationPage> m_favourites;
    std::optional<NavigationPage> m_allApps;
    bool m_complete = true;
    QStringList m_failedApps;
};

/// The menu as the home sidebar lists it: per app its "name", "url" and "pages" (each a "title"
/// and a "url").
QVariantList navigationMenuForHome(const NavigationCatalog& catalogue);

/// The one gate of menu addresses: `raw` resolved against the platform origin when it is a page
/// that may be opened from a menu, none otherwise. Never throws.
std::optional<QUrl> navigationPageUri(const Json& raw, const QUrl& origin);
std::optional<QUrl> navigationPageUri(const QString& raw, const QUrl& origin);

} // namespace vantorel
