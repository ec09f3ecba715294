/*
 * Runs the records dialog, which opens for one asset of the attached workspace and reveals its
 * records only after an account check succeeds. Opening starts the check, and changes of the
 * workspace's visibility then stop it, repeat it or close the dialog. Every way of closing goes
 * through forceClose. Each reveal, hide and close raises m_revealGeneration, so a check that comes
 * back late finds another number and changes nothing. A workspace must be attached before openFor
 * has any effect.
 */
#include "asset_control/ui/asset_control_records_dialog_state.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_history_api.h"
#include "asset_control/asset_control_workspace.h"
#include "asset_control/ui/asset_control_history_panel_state.h"
#include "asset_control/ui/asset_control_history_surroundings.h"
#include "asset_control/ui/asset_control_tab_item.h"

namespace vantorel {

namespace {

QString joinedNames(const AssetControlAsset& asset)
{
    QStringList parts;
    for (const QString& part : {asset.reference, asset.name})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QStringLiteral(" · "));
}

/// The failure's status, 0 without one; whether it is asset control's own lost session.
std::pair<int, bool> statusOf(const std::exception_ptr& error)
{
    // The error has to be rethrown to learn its type. The pointer must not be null, which both
    // callers check first.
    try {
        std::rethrow_exception(error);
    } catch (const AssetControlException& e) {
        return {e.statusCode().value_or(0), e.sessionLost()};
    } catch (...) {
    }
    return {0, false};
}

} // namespace

AssetControlRecordsDialogState::AssetControlRecordsDialogState(QObject* parent)
    : QObject(parent)
{ }

AssetControlRecordsDialogState::~AssetControlRecordsDialogState()
{
    ++m_revealGeneration;
}

void AssetControlRecordsDialogState::setTab(QObject* tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    auto* item = qobject_cast<AssetControlTabItem*>(tab);
    // A tab of another type, or none, detaches the dialog: no workspace and an empty opener.
    attach(item ? item->workspace() : nullptr, item ? item->openPlatformPage() : Opener());
    emit tabChanged();
}

void AssetControlRecordsDialogState::attach(AssetControlWorkspace* workspace, Opener openPlatformPage)
{
    // Drops the previous workspace's connection first, so its visibility can no longer drive this
    // dialog.
    disconnect(m_visibility);
    m_workspace = workspace;
    m_openPlatformPage = std::move(openPlatformPage);
    if (workspace)
        m_visibility = connect(workspace, &AssetControlWorkspace::editorVisibilityChanged, this,
                               &AssetControlRecordsDialogState::visibilityChanged);
    emit tabChanged();
}

QObject* AssetControlRecordsDialogState::workspaceObject() const
{
    return m_workspace;
}

void AssetControlRecordsDialogState::setRecordKind(const QString& kind)
{
    const bool deviceLog = kind == u"deviceLog";
    if (deviceLog == m_deviceLog)
        return;
    m_deviceLog = deviceLog;
    emit changed();
}

QString AssetControlRecordsDialogState::bodyText() const
{
    // Empty while the records are shown or being checked; otherwise the check's error, or the
    // standard hidden text when there is none.
    if (m_revealed || m_verifying)
        return {};
    return m_verifyError.value_or(QString::fromUtf8(hiddenText));
}

QString AssetControlRecordsDialogState::subtitle() const
{
    return joinedNames(m_asset);
}

QString AssetControlRecordsDialogState::shortSubtitle() const
{
    return m_asset.reference.isEmpty() ? joinedNames(m_asset) : m_asset.reference;
}

void AssetControlRecordsDialogState::openFor(const QString& assetId, const QString& section)
{
    // An asset the workspace holds neither as its detail nor in its page cannot be opened, and the
    // call does nothing.
    const std::optional<AssetControlAsset> asset = achistory::listedAsset(m_workspace, assetId);
    if (!asset || !m_workspace)
        return;
    // Kept as a copy, so the subtitle and the web link still work after the workspace moves to
    // another page.
    m_asset = *asset;
    m_deviceLog = section == u"device" || section == u"deviceLog";
    m_open = true;
    m_revealed = false;
    // Set before the first signal, so that bodyText is empty from the start and the hidden text
    // does not flash up.
    m_verifying = true;
    m_verifyError.reset();
    emit changed();
    // The workspace keeps its tab's dialogs through a pause and sets the visibility active.
    m_workspace->openDialog();
    // Has to follow openDialog, since the task reads the visibility at once. If openDialog has
    // already led to a check, this newer one replaces it.
    reveal();
}

void AssetControlRecordsDialogState::reveal()
{
    // Nobody awaits the task; its outcome shows in the members and the changed signal.
    revealTask();
}

QCoro::Task<> AssetControlRecordsDialogState::revealTask()
{
    if (!m_open)
        co_return;
    // Raised before the visibility tests, so an older check is void even when this call stops
    // early.
    const quint64 generation = ++m_revealGeneration;
    const Visibility visibility = m_workspace ? m_workspace->editorVisibility() : Visibility::closed;
    if (visibility == Visibility::closed || !m_workspace || !m_workspace->historyClient()) {
        forceClose(nullptr);
        co_return;
    }
    // Stays open but concealed, without a check; the next signal of active visibility calls reveal
    // again.
    if (visibility == Visibility::hidden || !m_workspace->isActive()) {
        m_revealed = false;
        m_verifying = false;
        emit changed();
        co_return;
    }
    m_revealed = false;
    m_verifying = true;
    m_verifyError.reset();
    emit changed();
    QPointer<AssetControlRecordsDialogState> self(this);
    std::exception_ptr failure;
    try {
        co_await m_workspace->historyClient()->verifyAccount();
    } catch (...) {
        failure = std::current_exception();
    }
    // Self comes first because the other two tests read members. If check 3 is running, hiding
    // makes the number 4 and showing makes it 5, so the result of 3 is ignored.
    if (!self || !m_open || generation != m_revealGeneration)
        co_return;
    if (failure) {
        const auto [status, lost] = statusOf(failure);
        // A lost session, 401 or 403 closes the dialog and hands the error to the workspace. Any
        // other failure, a network error for instance, keeps it open with a message, and reveal
        // can be called again.
        if (lost || status == 401 || status == 403) {
            forceClose(failure);
            co_return;
        }
        m_verifying = false;
        m_verifyError = QString::fromUtf8(verifyFailed);
        emit changed();
        co_return;
    }
    m_revealed = true;
    m_verifying = false;
    emit changed();
}

void AssetControlRecordsDialogState::visibilityChanged(Visibility visibility)
{
    if (!m_open)
        return;
    switch (visibility) {
    case Visibility::closed:
        forceClose(nullptr);
        return;
    case Visibility::hidden:
        // A running check is dropped; the panel leaves the screen and forgets what it loaded.
        ++m_revealGeneration;
        m_revealed = false;
        m_verifying = false;
        emit changed();
        return;
    case Visibility::active:
        // Coming back always starts a new check; an earlier success does not carry over a pause.
        reveal();
        return;
    }
}

void AssetControlRecordsDialogState::forceClose(std::exception_ptr error)
{
    ++m_revealGeneration;
    // The flags are cleared before anything is signalled or called, so a visibility change set off
    // by the calls below finds m_open false and returns. A second close ends at the wasOpen test.
    const bool wasOpen = m_open;
    m_open = false;
    m_revealed = false;
    m_verifying = false;
    if (!wasOpen)
        return;
    emit changed();
    if (!m_workspace)
        return;
    m_workspace->setDialogOpen(false);
    // An error goes to the workspace's session handling; a plain close runs its after-cancel step
    // only while the workspace is visible and in the foreground.
    if (error)
        m_workspace->sessionError(error);
    else if (m_workspace->visible() && m_workspace->foreground())
        m_workspace->afterCancelledDialog();
}

void AssetControlRecordsDialogState::close()
{
    forceClose(nullptr);
}

void AssetControlRecordsDialogState::panelFailed(QObject* panel)
{
    auto* history = qobject_cast<AssetControlHistoryPanelState*>(panel);
    // Ignores other object types, a dialog already closed and a panel without a failure, so
    // statusOf gets a real error.
    if (!history || !m_open || !history->lastFailure())
        return;
    const auto [status, lost] = statusOf(history->lastFailure());
    // A 401 of a page blocks the panel but leaves the dialog open.
    if (lost || status == 403)
        forceClose(history->lastFailure());
}

void AssetControlRecordsDialogState::openWeb()
{
    // Copied before closing, because handlers of the signals sent on closing could open the dialog
    // for another asset.
    const QString id = m_asset.id;
    forceClose(nullptr);
    // Without an opener or an id, the call only closes the dialog.
    if (m_openPlatformPage && !id.isEmpty())
        m_openPlatformPage(QStringLiteral("/asset-control-2/?asset_id=") + id);
}

} // namespace vantorel
