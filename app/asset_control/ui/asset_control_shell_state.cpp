/*
 * Joins the browser's measured sizes, the workspace and the web page openers into what the shell
 * shows. The view writes its sizes in, and the widths going out are worked out on each read from
 * the running drag, or else the saved setting, through AssetControlShellLayout. A drag lives only
 * in this object until its end writes it to the workspace. Without a workspace the getters fall
 * back to defaults and the body reads as loading. Both ways to a web page run as coroutines behind
 * one shared flag, and a closed settings page leaves a refresh owed until the workspace can take
 * it.
 */
#include "asset_control/ui/asset_control_shell_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_tab_item.h"
#include "config.h"

namespace vantorel {

namespace {

// The client's sentences of a lost sign-in: the host's sign-in takes over, so the unavailable
// message offers neither another try nor the web page.
bool lostSession(const QString& error)
{
    // The whole text is compared, so a sentence reworded at its source would count as an ordinary
    // load error and let retry() run.
    return error == QLatin1String("Your session changed or expired. Reopen Asset Control.")
        || error == QLatin1String("Your account changed. Reopen Asset Control.");
}

} // namespace

AssetControlShellState::AssetControlShellState(QObject* parent)
    : QObject(parent)
{ }

void AssetControlShellState::setTab(QObject* tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    if (auto* item = qobject_cast<AssetControlTabItem*>(tab)) {
        attach(item->workspace(), item->openPlatformPage(), item->openAssetSettings());
        connect(item, &AssetControlTabItem::messageShown, this, &AssetControlShellState::showMessage);
    }
    emit bodyChanged();
}

void AssetControlShellState::attach(AssetControlWorkspace* workspace, Opener openPlatformPage, Opener openAssetSettings)
{
    // The earlier workspace may live on, and its signals must no longer drive this shell.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = workspace;
    m_openPlatformPage = std::move(openPlatformPage);
    m_openAssetSettings = std::move(openAssetSettings);
    if (workspace) {
        for (auto signal : {&AssetControlWorkspace::statusChanged, &AssetControlWorkspace::lifecycleChanged,
                            &AssetControlWorkspace::selectionChanged})
            connect(workspace, signal, this, &AssetControlShellState::bodyChanged);
        // The saved hierarchy width and the saved split are both view settings, so one change of
        // view touches the layout group and the list group.
        connect(workspace, &AssetControlWorkspace::viewChanged, this, &AssetControlShellState::layoutChanged);
        connect(workspace, &AssetControlWorkspace::viewChanged, this, &AssetControlShellState::listChanged);
        // A refresh that could not run when the settings page closed gets its next chance when the
        // workspace's lifecycle changes.
        connect(workspace, &AssetControlWorkspace::lifecycleChanged, this, &AssetControlShellState::refreshIfOwed);
        connect(workspace, &AssetControlWorkspace::notice, this, &AssetControlShellState::showMessage);
        // The width may have been set before there was a workspace to tell.
        workspace->setWide(wide());
    }
    emit layoutChanged();
    emit listChanged();
    emit bodyChanged();
}

void AssetControlShellState::setWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    // The workspace hears of the new width before the signals, so bindings that read it through
    // this object see both sides agree.
    if (m_workspace)
        m_workspace->setWide(wide());
    emit layoutChanged();
    // The narrow detail depends on the width as well, and it belongs to the body group.
    emit bodyChanged();
}

void AssetControlShellState::setBodyHeight(double height)
{
    if (m_bodyHeight == height)
        return;
    m_bodyHeight = height;
    emit heightChanged();
}

void AssetControlShellState::setContentWidth(double width)
{
    if (m_contentWidth == width)
        return;
    m_contentWidth = width;
    emit listChanged();
}

double AssetControlShellState::savedHierarchyWidth() const
{
    return m_workspace ? m_workspace->hierarchyWidth() : AssetControlShellLayout::hierarchyDefault;
}

std::optional<double> AssetControlShellState::savedSplit() const
{
    return m_workspace ? m_workspace->viewSettings().listSplit : std::nullopt;
}

bool AssetControlShellState::tableView() const
{
    return m_workspace && m_workspace->viewSettings().tableView;
}

bool AssetControlShellState::hierarchyShown() const
{
    return wide() && (!m_workspace || m_workspace->viewSettings().hierarchyVisible);
}

double AssetControlShellState::hierarchyWidth() const
{
    // The limit is applied on reading and the saved width is left alone: a saved 500 shows as 472
    // in a window of 1040 and is 500 again from 1068 on.
    return AssetControlShellLayout::hierarchyWidth(m_draggedHierarchy.value_or(savedHierarchyWidth()),
                                                   hierarchyMaximum());
}

bool AssetControlShellState::splitShown() const
{
    return wide() && m_workspace && m_workspace->viewSettings().showInspector;
}

double AssetControlShellState::listWidth() const
{
    // Without a drag or a saved share this stays empty, and the layout takes the default for cards
    // or table.
    const std::optional<double> share = m_draggedSplit ? m_draggedSplit : savedSplit();
    return AssetControlShellLayout::listWidth(m_contentWidth, share, tableView());
}

double AssetControlShellState::searchWidth(double toolbarWidth) const
{
    const std::optional<double> share = m_draggedSplit ? m_draggedSplit : savedSplit();
    return AssetControlShellLayout::searchFieldWidth(toolbarWidth, share, tableView());
}

bool AssetControlShellState::narrowDetail() const
{
    return !wide() && m_workspace && m_workspace->detailOpen();
}

QString AssetControlShellState::body() const
{
    if (!m_workspace)
        return assetControlBodyName(AssetControlBody::loading);
    // An open asset page counts only with an asset selected; otherwise the browser shows.
    return assetControlBodyName(
        assetControlBody(m_workspace->dialogOpen(), m_workspace->loading(), !m_workspace->loadError().isEmpty(),
                         m_workspace->assetPageOpen() && m_workspace->selectedAssetId().has_value()));
}

bool AssetControlShellState::paused() const
{
    return m_workspace && m_workspace->held();
}

bool AssetControlShellState::stopped() const
{
    return m_workspace && lostSession(m_workspace->loadError());
}

QString AssetControlShellState::errorText() const
{
    return m_workspace ? m_workspace->loadError() : QString();
}

void AssetControlShellState::hierarchyDragged(double delta)
{
    // The delta is added to the width reached so far, so each call must pass the movement since
    // the last one, not since the start of the drag.
    m_draggedHierarchy = AssetControlShellLayout::hierarchyAfterDrag(hierarchyWidth(), hierarchyMaximum(), delta);
    emit layoutChanged();
}

void AssetControlShellState::hierarchyDragEnded()
{
    // Taking the value and ending the drag in one step means that reads from here on use the saved
    // width. An end without a drag before it saves nothing.
    const std::optional<double> reached = std::exchange(m_draggedHierarchy, std::nullopt);
    if (!reached || !m_workspace)
        return;
    m_workspace->changeView([width = *reached](AssetControlWorkspace::ViewFields& view) {
        // A drag that lands on 280 is saved as no width, the same state as after a reset. The
        // exact comparison works because the drag gives whole pixels.
        view.hierarchyWidth =
            width == AssetControlShellLayout::hierarchyDefault ? std::nullopt : std::optional<double>(width);
    });
    emit layoutChanged();
}

void AssetControlShellState::resetHierarchy()
{
    m_draggedHierarchy.reset();
    if (m_workspace)
        m_workspace->changeView([](AssetControlWorkspace::ViewFields& view) { view.hierarchyWidth.reset(); });
    emit layoutChanged();
}

void AssetControlShellState::splitDragged(double delta)
{
    const std::optional<double> share = m_draggedSplit ? m_draggedSplit : savedSplit();
    // What is kept is a share, not pixels, so the split follows when the content width changes
    // later.
    m_draggedSplit = AssetControlShellLayout::shareAfterDrag(m_contentWidth, share, tableView(), delta);
    emit listChanged();
}

void AssetControlShellState::splitDragEnded()
{
    const std::optional<double> reached = std::exchange(m_draggedSplit, std::nullopt);
    if (!reached || !m_workspace)
        return;
    // A share equal to the default is saved like any other; only resetSplit() goes back to none.
    m_workspace->changeView([share = *reached](AssetControlWorkspace::ViewFields& view) { view.listSplit = share; });
    emit listChanged();
}

void AssetControlShellState::resetSplit()
{
    m_draggedSplit.reset();
    if (m_workspace)
        m_workspace->changeView([](AssetControlWorkspace::ViewFields& view) { view.listSplit.reset(); });
    emit listChanged();
}

bool AssetControlShellState::handleKey(int key, int modifiers)
{
    return m_workspace && m_workspace->handleKey(key, Qt::KeyboardModifiers(modifiers));
}

bool AssetControlShellState::mayPop()
{
    // A true narrowDetail() also proves that there is a workspace, so the call below needs no
    // check of its own.
    if (!narrowDetail())
        return true;
    m_workspace->back();
    return false;
}

void AssetControlShellState::retry()
{
    // After a lost session another load is not tried, since the host's sign-in takes over.
    if (!m_workspace || stopped())
        return;
    // The selected asset is handed back in, so that another try does not drop the selection. QCoro
    // starts a task at once and lets it run on when the returned object is dropped.
    auto again = m_workspace->initialize(m_workspace->selectedAssetId());
    Q_UNUSED(again)
}

void AssetControlShellState::openWeb(const QString& path)
{
    auto open = openWebTask(path);
    Q_UNUSED(open)
}

void AssetControlShellState::openWorkspaceWeb()
{
    if (m_workspace)
        openWeb(m_workspace->webPath());
}

void AssetControlShellState::openWebSettings(const QString& path)
{
    auto open = openWebSettingsTask(path);
    Q_UNUSED(open)
}

void AssetControlShellState::setOpeningWeb(bool opening)
{
    if (m_openingWeb == opening)
        return;
    m_openingWeb = opening;
    emit openingWebChanged();
}

// The path is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<> AssetControlShellState::openWebTask(QString path)
{
    // One flag covers both kinds of page, so a second request while either is opening is dropped
    // without a message.
    if (m_openingWeb)
        co_return;
    const std::optional<QUrl> address =
        AssetControlShellLayout::platformAddress(QUrl(VantorelConfig::platformOrigin()), path);
    // A refused path ends here, before the flag is set, so there is nothing to undo.
    if (!address || !m_openPlatformPage) {
        showMessage(QString::fromLatin1(webFailed));
        co_return;
    }
    setOpeningWeb(true);
    // The shell can be destroyed while the page is opening. After the wait, no member may be
    // touched until this pointer has been checked.
    QPointer<AssetControlShellState> self(this);
    bool failed = false;
    try {
        co_await m_openPlatformPage(address->toString(QUrl::FullyEncoded));
    } catch (...) {
        // The failure is only noted here, because the message needs the shell, which may be gone
        // by now.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        showMessage(QString::fromLatin1(webFailed));
    setOpeningWeb(false);
}

QCoro::Task<> AssetControlShellState::openWebSettingsTask(QString path)
{
    if (m_openingWeb)
        co_return;
    const std::optional<QUrl> address =
        AssetControlShellLayout::platformAddress(QUrl(VantorelConfig::platformOrigin()), path);
    if (!address || !m_openAssetSettings) {
        showMessage(QString::fromLatin1(settingsFailed));
        co_return;
    }
    QPointer<AssetControlWorkspace> workspace = m_workspace;
    // Remembers which run of the workspace, and which repository, the page was opened from. The
    // repository's address is only compared later, never followed.
    const quint64 generation = workspace ? workspace->workspaceGeneration() : 0;
    const void* client = workspace ? static_cast<const void*>(workspace->repository()) : nullptr;
    setOpeningWeb(true);
    QPointer<AssetControlShellState> self(this);
    bool failed = false;
    try {
        co_await m_openAssetSettings(address->toString(QUrl::FullyEncoded));
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // False also when the workspace is gone or another one has been attached. A failure that
    // belongs to an earlier run is then not shown.
    const bool sameRun = workspace && workspace == m_workspace && workspace->workspaceGeneration() == generation;
    if (failed && sameRun)
        showMessage(QString::fromLatin1(settingsFailed));
    if (!failed && sameRun && static_cast<const void*>(workspace->repository()) == client) {
        // What changed on the settings page reaches the browser now, or when it is shown again.
        m_refreshOwed = true;
        // Tried at once. If the workspace is inactive or held, the debt stays and the next
        // lifecycle change tries again.
        refreshIfOwed();
    }
    // Reached on every outcome while the shell lives; if it were skipped for a changed run, no
    // page could be opened again.
    setOpeningWeb(false);
}

void AssetControlShellState::refreshIfOwed()
{
    if (!m_refreshOwed || !m_workspace || !m_workspace->isActive() || m_workspace->held())
        return;
    // Cleared before the refresh starts, so a lifecycle change during it does not start a second
    // one. Several settings pages closed meanwhile are settled by one refresh.
    m_refreshOwed = false;
    auto refresh = m_workspace->refreshQuietly(AssetControlLiveRefreshReason::structureChanged);
    Q_UNUSED(refresh)
}

void AssetControlShellState::showMessage(const QString& text)
{
    if (text.isEmpty())
        return;
    // The same text again shows the bar again for its full time.
    m_message = text;
    emit messageChanged();
}

void AssetControlShellState::dismissMessage()
{
    // Dismissing an empty bar stays silent, so listeners are not woken for nothing.
    if (m_message.isEmpty())
        return;
    m_message.clear();
    emit messageChanged();
}

} // namespace vantorel
