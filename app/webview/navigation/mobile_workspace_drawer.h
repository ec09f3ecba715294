#pragma once

#include "webview/navigation/navigation_catalog.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace vantorel {

/// The rules the platform menu's drawer draws by: accents by group, the current page, icons.
namespace workspace_drawer {

/// The accent key of a group: the platform's key when it has one, else one guessed from the
/// group's name ("default" when nothing fits).
QString resolveGroupKey(const std::optional<QString>& groupKey, const std::optional<QString>& groupName);
/// Whether `candidate` is the page `current` shows: the same path (one trailing "/" aside) and
/// every query value of the candidate, context keys aside; scheme, host and port not compared.
bool urlsMatch(const QUrl& current, const QUrl& candidate);
/// The icon name for a page's or an app's icon text.
QString pageIcon(const QString& iconText);
/// Lower case, with the American spelling of "favourite" taken as the British one.
QString normalizeSearchTerm(const QString& text);

/// A package's colours: `accent` for icons, dots and stars, `tint` behind icon tiles.
struct Accent
{
    QColor accent;
    QColor tint;
};
/// `dark` is any theme but the light one.
Accent accentFor(const QString& key, bool dark);

/// One section of the menu: the apps of one group in catalogue order.
struct PackageGroup
{
    QString id;
    std::optional<QString> name;
    QString accentKey;
    QList<const NavigationApp*> apps;
};
/// The catalogue's apps by group, groups in the order of their first app.
QList<PackageGroup> groupedApps(const NavigationCatalog& catalogue);
/// The app's pages at another address than the app's own.
QList<const NavigationPage*> subpagesOf(const NavigationApp& app);

/// Every page the menu search can find with its caption and accent, and its searched text
/// normalised once, so a keystroke only compares.
class SearchIndex
{
public:
    struct Candidate
    {
        const NavigationPage* page = nullptr;
        /// The landing page of an app is made here, so the index keeps it.
        std::shared_ptr<NavigationPage> owned;
        QString caption;
        QString accentKey;
        QString searched;
        /// What each shown row needs, worked out with the index rather than on every keystroke.
        QString icon;
        QString key;
        int urlId = 0;
    };

    SearchIndex() = default;
    /// `catalogue` must outlive the index.
    explicit SearchIndex(const NavigationCatalog& catalogue);

    /// The terms of a search text: split at white space, normalised.
    static QStringList terms(const QString& query);
    /// The candidates that hold every term, the first of each address only, in menu order.
    QList<const Candidate*> matches(const QStringList& terms) const;
    qsizetype size() const { return m_candidates.size(); }

private:
    QList<Candidate> m_candidates;
    int m_urlCount = 0;
};

} // namespace workspace_drawer

/// The platform's app and page menu as a list of rows for the drawer view: the catalogue it is
/// handed, its load state, what the user expanded or collapsed and the search query. It loads
/// nothing and changes nothing but its view state; a chosen page is reported.
class MobileWorkspaceDrawer : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QString query READ query NOTIFY drawerChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY drawerChanged)
    Q_PROPERTY(bool hasCatalogue READ hasCatalogue NOTIFY drawerChanged)
    Q_PROPERTY(bool showProgress READ showProgress NOTIFY drawerChanged)
    Q_PROPERTY(QString messageTitle READ messageTitle NOTIFY drawerChanged)
    Q_PROPERTY(QString messageDetail READ messageDetail NOTIFY drawerChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY drawerChanged)
    Q_PROPERTY(bool allAppsShown READ allAppsShown NOTIFY drawerChanged)
    Q_PROPERTY(QString allAppsTitle READ allAppsTitle NOTIFY drawerChanged)
    Q_PROPERTY(bool allAppsCurrent READ allAppsCurrent NOTIFY drawerChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY drawerChanged)

public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        CaptionRole,
        IconRole,
        AccentRole,
        TintRole,
        BadgeRole,
        CurrentRole,
        SubActiveRole,
        OverviewRole,
        ExpandedRole,
        CountRole,
        DividerRole,
    };

    /// What a row is: "group" (an accordion header), "link" (favourite, app without sub-pages,
    /// search result), "app" (an app with sub-pages), "heading" (a section of a sub-list) or
    /// "subpage".
    struct Row
    {
        QString kind;
        QString key;
        QString title;
        QString caption;
        QString icon;
        QColor accent;
        QColor tint;
        QString badge;
        bool current = false;
        bool subActive = false;
        bool overview = false;
        bool expanded = false;
        QString count;
        bool divider = false;
        std::optional<NavigationPage> page;

        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit MobileWorkspaceDrawer(QObject* parent = nullptr);
    ~MobileWorkspaceDrawer() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// A new catalogue object runs the default expansion again; the same one keeps the view.
    void setCatalogue(std::shared_ptr<const NavigationCatalog> catalogue);
    void setCurrentUrl(const std::optional<QUrl>& url);
    void setLoading(bool loading);
    void setErrorMessage(const std::optional<QString>& message);
    void setDark(bool dark);

    const std::shared_ptr<const NavigationCatalog>& catalogue() const { return m_catalogue; }
    const QList<Row>& rows() const { return m_rows; }
    QString query() const { return m_query; }
    bool loading() const { return m_loading; }
    bool hasCatalogue() const { return m_catalogue != nullptr; }
    bool showProgress() const { return m_loading && !m_catalogue; }
    QString messageTitle() const;
    QString messageDetail() const;
    QString emptyText() const;
    bool allAppsShown() const;
    QString allAppsTitle() const;
    bool allAppsCurrent() const;
    bool dark() const { return m_dark; }
    bool isGroupExpanded(const QString& id) const { return m_expandedGroups.contains(id); }
    bool isAppExpanded(const QString& id) const { return m_expandedApps.contains(id); }

    Q_INVOKABLE void updateSearch(const QString& text);
    Q_INVOKABLE void toggleGroup(const QString& id);
    Q_INVOKABLE void toggleApp(const QString& id);
    /// The page of row `row`; an accordion, a heading or an app's expand part choose nothing.
    Q_INVOKABLE void choose(int row);
    Q_INVOKABLE void chooseAllApps();

signals:
    void drawerChanged();
    void pageChosen(const vantorel::NavigationPage& page);

private:
    bool isPageActive(const NavigationPage& page) const;
    bool isAppActive(const NavigationApp& app) const;
    bool hasActiveSubpage(const NavigationApp& app) const;
    void syncDefaultExpansion();
    void rebuild();
    void applyRows(QList<Row> rows);
    void appendMenu(QList<Row>& out) const;
    void appendApp(QList<Row>& out, const NavigationApp& app, const workspace_drawer::Accent& accent) const;
    void appendResults(QList<Row>& out) const;

    std::shared_ptr<const NavigationCatalog> m_catalogue;
    std::unique_ptr<workspace_drawer::SearchIndex> m_index;
    std::optional<QUrl> m_currentUrl;
    std::optional<QString> m_error;
    bool m_loading = false;
    bool m_dark = false;
    QString m_query;
    QSet<QString> m_expandedGroups;
    QSet<QString> m_collapsedGroups;
    QSet<QString> m_expandedApps;
    QSet<QString> m_collapsedApps;
    const NavigationCatalog* m_syncedCatalogue = nullptr;
    std::optional<QUrl> m_syncedUrl;
    QList<Row> m_rows;
};

} // namespace vantorel
