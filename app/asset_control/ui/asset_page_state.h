#pragma once

#include "asset_control/ui/asset_control_workspace_view.h"
#include "asset_control/ui/asset_page_marks.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class AssetControlShellState;
class AssetControlTabItem;
class Clock;
struct LiveMapAsset;

/// One asset as its inspector or page shows it: which body stands (skeleton, failure, the
/// asset, nothing chosen), the header's texts, chips, actions and menu, the page's tabs and
/// list column, and the overview's blocks; the actions go to the workspace or the tab.
class AssetPageState : public AssetControlWorkspaceView
{
    Q_OBJECT
    QML_ELEMENT
    /// The AssetControlTabItem whose requests the actions make.
    Q_PROPERTY(QObject* tab READ tab WRITE setTab NOTIFY changed)
    /// The full page rather than the inspector.
    Q_PROPERTY(bool page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(double headerWidth READ headerWidth WRITE setHeaderWidth NOTIFY headerChanged)
    /// The width of the page's row beside its list column.
    Q_PROPERTY(double rowWidth READ rowWidth WRITE setRowWidth NOTIFY layoutChanged)

    /// "skeleton", "error", "asset" or "empty".
    Q_PROPERTY(QString content READ content NOTIFY changed)
    Q_PROPERTY(bool retryShown READ retryShown NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString assetId READ assetId NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY changed)
    Q_PROPERTY(QString operationText READ operationText NOTIFY changed)
    Q_PROPERTY(QString operationTone READ operationTone NOTIFY changed)
    /// The photo's ring, empty for none.
    Q_PROPERTY(QString ringTone READ ringTone NOTIFY changed)
    Q_PROPERTY(QString reportAge READ reportAge NOTIFY changed)

    Q_PROPERTY(bool roomy READ roomy NOTIFY headerChanged)
    Q_PROPERTY(bool chipsBeside READ chipsBeside NOTIFY headerChanged)
    Q_PROPERTY(int photoSize READ photoSize NOTIFY headerChanged)
    Q_PROPERTY(int titleSize READ titleSize NOTIFY headerChanged)

    Q_PROPERTY(QVariantList metrics READ metrics NOTIFY changed)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY changed)
    Q_PROPERTY(QVariantList actions READ actions NOTIFY changed)
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
    Q_PROPERTY(bool favourite READ favourite NOTIFY changed)
    Q_PROPERTY(bool favouritePending READ favouritePending NOTIFY changed)
    Q_PROPERTY(bool favouriteEnabled READ favouriteEnabled NOTIFY changed)

    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
    Q_PROPERTY(QString currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(QStringList inspectorTabs READ inspectorTabs NOTIFY changed)
    Q_PROPERTY(QString inspectorTab READ inspectorTab WRITE setInspectorTab NOTIFY changed)
    Q_PROPERTY(double listWidth READ listWidth NOTIFY layoutChanged)
    Q_PROPERTY(double listMaximum READ listMaximum NOTIFY layoutChanged)
    Q_PROPERTY(bool openingWeb READ openingWeb NOTIFY changed)

    Q_PROPERTY(QVariantList notices READ notices NOTIFY changed)
    Q_PROPERTY(QVariantList readings READ readings NOTIFY changed)
    Q_PROPERTY(QVariantList glance READ glance NOTIFY changed)
    Q_PROPERTY(QVariantList siteRows READ siteRows NOTIFY changed)
    Q_PROPERTY(QVariantList trackerRows READ trackerRows NOTIFY changed)
    Q_PROPERTY(QVariantList statusRows READ statusRows NOTIFY changed)
    Q_PROPERTY(QVariantList telematicsRows READ telematicsRows NOTIFY changed)
    Q_PROPERTY(QVariantList specificationRows READ specificationRows NOTIFY changed)
    Q_PROPERTY(QString locationCaption READ locationCaption NOTIFY changed)
    Q_PROPERTY(bool mapShown READ mapShown NOTIFY changed)
    /// The page's "Latest pre-start" card: loading, or its title, tone, icon, line, note, chips
    /// and whether "Open pre-starts" is offered; empty off the page.
    Q_PROPERTY(QVariantMap latestPrestart READ latestPrestart NOTIFY changed)
    Q_PROPERTY(bool moveShown READ moveShown NOTIFY changed)

public:
    using ColumnTexts = std::function<acpage::ColumnTexts(const LiveMapAsset&)>;
    static constexpr const char* webFailed = "Could not open the asset page. Try again.";

    explicit AssetPageState(QObject* parent = nullptr);
    ~AssetPageState() override;

    /// The source of now for ages and the stale notice; the system's unless a test hands its own.
    void setClock(Clock& clock);
    /// Reads the fleet column texts of a snapshot; without it every such text is "—".
    void setColumnTexts(ColumnTexts texts);
    /// The reader every new state starts with: the fleet list's own, which lives above this
    /// folder, is handed in by whoever builds the app.
    static void setDefaultColumnTexts(ColumnTexts texts);

    QObject* tab() const;
    void setTab(QObject* tab);
    bool page() const { return m_page; }
    void setPage(bool page);
    double headerWidth() const { return m_headerWidth; }
    void setHeaderWidth(double width);
    double rowWidth() const { return m_rowWidth; }
    void setRowWidth(double width);

    QString content() const;
    bool retryShown() const;
    QString errorText() const;
    QString assetId() const;
    QString title() const;
    QString subtitle() const;
    QString statusText() const;
    QString statusTone() const;
    QString operationText() const;
    QString operationTone() const;
    QString ringTone() const;
    QString reportAge() const;
    bool roomy() const { return acpage::headerLayout(m_headerWidth).roomy; }
    bool chipsBeside() const { return acpage::headerLayout(m_headerWidth).chipsBeside; }
    int photoSize() const { return acpage::headerLayout(m_headerWidth).photo; }
    int titleSize() const { return acpage::headerLayout(m_headerWidth).titleSize; }
    QVariantList metrics() const;
    QVariantList facts() const;
    QVariantList actions() const;
    QVariantList menu() const;
    bool favourite() const;
    bool favouritePending() const;
    bool favouriteEnabled() const;
    QVariantList tabs() const;
    QString currentTab() const;
    QStringList inspectorTabs() const;
    QString inspectorTab() const { return m_inspectorTab; }
    void setInspectorTab(const QString& tab);
    double listWidth() const;
    double listMaximum() const { return acpage::pageListMaximum(m_rowWidth); }
    bool openingWeb() const;
    QVariantList notices() const;
    QVariantList readings() const;
    QVariantList glance() const;
    QVariantList siteRows() const;
    QVariantList trackerRows() const;
    QVariantList statusRows() const;
    QVariantList telematicsRows() const;
    QVariantList specificationRows() const;
    QString locationCaption() const;
    bool mapShown() const;
    QVariantMap latestPrestart() const;
    bool moveShown() const;

    /// The shown detail: present only while it is the selected asset's and not loading.
    const AssetControlDetail* shownDetail() const;
    /// The detail the lists (header chips, facts, actions, menu, overview rows) are read from:
    /// the shown one, else the last shown, whose lists the view hides meanwhile. Left as they
    /// were, the hidden lists are not made and taken down again as a selection goes and comes.
    const AssetControlDetail* listedDetail() const;

    Q_INVOKABLE void retry();
    /// A header action or menu entry by its key.
    Q_INVOKABLE void trigger(const QString& key);
    Q_INVOKABLE void chooseTab(const QString& tab);
    /// Back to the fleet browser, the selection kept.
    Q_INVOKABLE void closePage();
    Q_INVOKABLE void copy(const QString& value, const QString& description);
    Q_INVOKABLE void toggleFavourite();
    Q_INVOKABLE void listDragged(double dx);
    Q_INVOKABLE void listDragEnded();
    Q_INVOKABLE void resetList();
    /// The asset's page on the platform's site.
    Q_INVOKABLE void openWebPage();
    Q_INVOKABLE int readingColumns(double innerWidth) const { return acpage::readingColumns(innerWidth); }
    Q_INVOKABLE bool sideBySide(double width) const { return acpage::sideBySide(width); }
    /// "green", "amber", "red", "indigo" or "purple"; anything else is `muted`.
    Q_INVOKABLE QColor toneColour(const QString& tone, const QColor& muted) const;
    Q_INVOKABLE QColor readable(const QColor& colour, bool glass, bool dark) const;
    /// Links and the current tab: white over glass, the accent text elsewhere, a little darker
    /// on the light theme, where the panes stand on the grey surface as well as on cards.
    Q_INVOKABLE QColor linkColour(const QColor& accentText, bool glass, bool dark) const;
    /// Labels and secondary text, for the same grounds.
    Q_INVOKABLE QColor quietColour(const QColor& muted, const QColor& ink, bool glass, bool dark) const;

signals:
    void changed();
    void layoutChanged();
    /// The header's width and the sizes it decides; apart from the list column's, which the
    /// page's header width is worked out from.
    void headerChanged();

protected:
    void refresh() override;
    void forgetWorkspace() override;

private:
    acpage::HeaderContext context() const;
    acpage::ColumnTexts columnTexts() const;
    void openWeb(const QString& path, bool settings);
    void message(const QString& text) const;

    QPointer<AssetControlTabItem> m_tab;
    AssetControlLatestPrestart m_prestart;
    Clock* m_clock;
    ColumnTexts m_columnTexts;
    bool m_page = false;
    double m_headerWidth = 0;
    double m_rowWidth = 0;
    QString m_inspectorTab = QStringLiteral("overview");
    /// The asset the inspector's tab was chosen for; another asset starts on its overview.
    QString m_inspectedId;
    std::optional<AssetControlDetail> m_listed;
    std::optional<double> m_draggedList;
    std::unique_ptr<AssetControlShellState> m_web;
    QMetaObject::Connection m_favourites;
};

} // namespace vantorel
