#pragma once

#include "webview/webview_tab.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel {

class Timer;

/// What the phone layout's tab switcher shows and offers (its commands are the shell's).
struct MobileTabSwitcher
{
    QList<WebviewTabInfo> tabs;
    QString selectedId;
    bool canSplit = false;
    bool hasSplit = false;
    bool offersSavedTabs = false;
    bool offersSaveSet = false;
    bool offersSaveTab = false;
    bool offersMergePanes = false;
    bool canReopenClosedTab = false;
    bool canSaveCurrentTab = false;
};

/// One open mobile menu: the session whose pages it lists and the load that fills it.
struct MobileMenuRequest
{
    WebSessionProfile profile = WebSessionProfile::primary();
    /// A page loaded out of sight only to read the menu from it.
    std::shared_ptr<WebviewTab> documentTab;
    /// The 30-second limit of the running load.
    Timer* timeout = nullptr;
    bool loading = false;
    bool freshDocument = false;
    std::optional<QString> error;
    /// "light", "dark" or "glass".
    QString theme;
};

/// Shows the sheets of the phone layout; this host's layout never has them.
class MobileWorkspaceSheets
{
public:
    virtual ~MobileWorkspaceSheets() = default;

    /// The tab switcher; completes with the chosen tab id, or none when closed without one.
    virtual QCoro::Task<std::optional<QString>> showTabs(MobileTabSwitcher switcher) = 0;
    /// The menu panel of `request` (rebuilt from the shell while open); completes with the
    /// address of the chosen page, or none when closed without one.
    virtual QCoro::Task<std::optional<QUrl>> showMenu(std::shared_ptr<const MobileMenuRequest> request) = 0;
};

} // namespace vantorel
