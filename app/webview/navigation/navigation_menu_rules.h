#pragma once

#include "core/html/html_document.h"
#include "core/json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// A failure of the native menu reader, with one sentence; a reply of another status than 200
/// also carries it.
class NavigationCatalogApiException : public std::runtime_error
{
public:
    explicit NavigationCatalogApiException(const QString& message, std::optional<int> statusCode = std::nullopt)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_statusCode(statusCode)
    { }
    QString message() const { return m_message; }
    std::optional<int> statusCode() const { return m_statusCode; }

private:
    QString m_message;
    std::optional<int> m_statusCode;
};

/// How the platform's menu reads from its HTML: the three layouts (drawer, rail and switcher),
/// lazy menus and quick-access tiles, turned into the working records the reader then writes
/// as a catalogue document. The structural steps use deliberately simple matchers.
namespace navigation_menu {

/// The layout a list of rows is read in, which names the link of each row.
enum class Mode {
    mobile,
    rail,
    switcher,
    flyout
};

struct Page
{
    QString title;
    QUrl url;
    QString icon;
    QString section;
    QString badge;
    bool active = false;

    Json toJson() const;
};

struct App
{
    QString id;
    QString name;
    QString icon;
    QUrl url;
    QString group;
    QString groupKey;
    bool isOverview = false;
    bool isCurrent = false;
    QList<Page> pages;

    Json toJson() const;
};

/// A lazy menu still to fetch for an app.
struct Job
{
    std::shared_ptr<App> app;
    QUrl url;
};

struct ParsedDocument
{
    QList<std::shared_ptr<App>> apps;
    QList<Job> jobs;
    QList<Page> favourites;
    std::optional<Page> allApps;
};

/// Reads a platform page (its address `page`) for the platform at `origin`; throws
/// NavigationCatalogApiException.
ParsedDocument parseDocument(const QString& html, const QUrl& origin, const QUrl& page);
/// The pages of the element children of `root`, headings setting the section of those after.
QList<Page> pagesFrom(const HtmlElement& root, Mode mode, const QUrl& origin, const QUrl& base);
/// Merges `values` into `into` by address (sections and badges fill empty ones, active sticks);
/// throws when the list grows beyond its limit.
void mergePages(QList<Page>& into, const QList<Page>& values);
/// A fetched lazy menu over what the page gave: its order and labels first, the page's as a
/// fallback, the app's own address first when listed.
void applyMenu(App& app, const QList<Page>& fetched);
/// A link target that may be listed: on the origin, not a command, through the address gate.
std::optional<QUrl> safeUrl(const std::optional<QString>& raw, const QUrl& origin, const QUrl& base);
/// The first element child of `element` that the simple selector matches.
HtmlElement direct(const HtmlElement& element, QStringView selector);

constexpr int maxApps = 80;
constexpr int maxPages = 2000;

} // namespace navigation_menu

} // namespace vantorel
