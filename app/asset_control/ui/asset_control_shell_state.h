#pragma once

#include "asset_control/ui/asset_control_shell_layout.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class AssetControlWorkspace;

/// The asset-control browser's shell: whether it is wide, what its body shows, the hierarchy and
/// list widths with their two resizers, the keys, the message bar and the ways out to the
/// platform's web pages. A drag moves a width at once and saves the view settings once, at its end.
class AssetControlShellState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The AssetControlTabItem: its workspace and its page openers.
    Q_PROPERTY(QObject* tab READ tab WRITE setTab NOTIFY bodyChanged)
    // Each group notifies on its own, so the widths the layout feeds back (the list's room)
    // never wake the bindings that made them.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY layoutChanged)
    Q_PROPERTY(bool hierarchyShown READ hierarchyShown NOTIFY layoutChanged)
    Q_PROPERTY(double hierarchyMaximum READ hierarchyMaximum NOTIFY layoutChanged)
    Q_PROPERTY(double hierarchyWidth READ hierarchyWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool splitShown READ splitShown NOTIFY layoutChanged)
    /// The width the list shares with the inspector.
    Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY listChanged)
    Q_PROPERTY(double listWidth READ listWidth NOTIFY listChanged)
    Q_PROPERTY(double bodyHeight READ bodyHeight WRITE setBodyHeight NOTIFY heightChanged)
    Q_PROPERTY(double headerCap READ headerCap NOTIFY heightChanged)
    Q_PROPERTY(bool narrowDetail READ narrowDetail NOTIFY bodyChanged)
    /// "dialog", "loading", "unavailable", "page" or "browser".
    Q_PROPERTY(QString body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY bodyChanged)
    Q_PROPERTY(bool stopped READ stopped NOTIFY bodyChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY bodyChanged)
    Q_PROPERTY(bool openingWeb READ openingWeb NOTIFY openingWebChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    using Opener = std::function<QCoro::Task<>(QString address)>;
    static constexpr const char* webFailed = "Could not open the asset page. Try again.";
    static constexpr const char* settingsFailed = "Could not open asset settings. Try again.";

    explicit AssetControlShellState(QObject* parent = nullptr);

    QObject* tab() const { return m_tab; }
    void setTab(QObject* tab);
    /// A workspace and its openers without a tab, as tests and the tab hand them in.
    void attach(AssetControlWorkspace* workspace, Opener openPlatformPage, Opener openAssetSettings);

    double width() const { return m_width; }
    void setWidth(double width);
    double bodyHeight() const { return m_bodyHeight; }
    void setBodyHeight(double height);
    double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double width);

    bool wide() const { return AssetControlShellLayout::isWide(m_width); }
    bool hierarchyShown() const;
    double hierarchyMaximum() const { return AssetControlShellLayout::hierarchyMaximum(m_width); }
    double hierarchyWidth() const;
    bool splitShown() const;
    double listWidth() const;
    double headerCap() const { return AssetControlShellLayout::headerRegionCap(m_bodyHeight); }
    bool narrowDetail() const;
    QString body() const;
    bool paused() const;
    bool stopped() const;
    QString errorText() const;
    bool openingWeb() const { return m_openingWeb; }
    const QString& message() const { return m_message; }

    /// The wide toolbar's search field, lined up with the list under it.
    Q_INVOKABLE double searchWidth(double toolbarWidth) const;
    Q_INVOKABLE void hierarchyDragged(double delta);
    Q_INVOKABLE void hierarchyDragEnded();
    Q_INVOKABLE void resetHierarchy();
    Q_INVOKABLE void splitDragged(double delta);
    Q_INVOKABLE void splitDragEnded();
    Q_INVOKABLE void resetSplit();
    /// One key press of the workspace; true when it was one of its shortcuts.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    /// The system back: false when it was taken to return from the narrow detail to the list.
    Q_INVOKABLE bool mayPop();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void openWeb(const QString& path);
    /// The workspace's own page on the platform.
    Q_INVOKABLE void openWorkspaceWeb();
    /// An asset's settings page; the browser refreshes quietly once it closes.
    Q_INVOKABLE void openWebSettings(const QString& path);
    Q_INVOKABLE void showMessage(const QString& text);
    Q_INVOKABLE void dismissMessage();

signals:
    void layoutChanged();
    void listChanged();
    void heightChanged();
    void bodyChanged();
    void openingWebChanged();
    void messageChanged();

private:
    QCoro::Task<> openWebTask(QString path);
    QCoro::Task<> openWebSettingsTask(QString path);
    void setOpeningWeb(bool opening);
    /// A refresh owed by a settings page that closed while the workspace could not refresh.
    void refreshIfOwed();
    double savedHierarchyWidth() const;
    std::optional<double> savedSplit() const;
    bool tableView() const;

    QPointer<QObject> m_tab;
    QPointer<AssetControlWorkspace> m_workspace;
    Opener m_openPlatformPage;
    Opener m_openAssetSettings;
    double m_width = 0;
    double m_bodyHeight = 0;
    double m_contentWidth = 0;
    // While a resizer is dragged: the width or share it has reached, saved when it ends.
    std::optional<double> m_draggedHierarchy;
    std::optional<double> m_draggedSplit;
    bool m_openingWeb = false;
    bool m_refreshOwed = false;
    QString m_message;
};

} // namespace vantorel
