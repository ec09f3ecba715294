/*
 * Turns the status of one bound sync engine into the texts, flags and focus moves of a toolbar
 * control and its panel. The getters read a copied status, taken on binding and renewed by the
 * engine's statusChanged signal, and changed() tells the view to read them again. A manual sync
 * runs as a coroutine with its own busy flag and error text beside that copy. Binding raises a
 * generation number, so focus moves and runs started under an earlier binding find a different
 * number and drop out.
 */
#include "live_map/sync/native_preferences_sync_indicator.h"

namespace vantorel {

NativePreferencesSyncIndicator::NativePreferencesSyncIndicator(QObject* parent)
    : QObject(parent)
{ }

NativePreferencesSyncIndicator::~NativePreferencesSyncIndicator()
{
    // The connections go while the members still exist; the QObject base would drop them only
    // after the members were destroyed, too late for a slot that touches them.
    ++m_generation;
    QObject::disconnect(m_listening);
    QObject::disconnect(m_engineGone);
    QObject::disconnect(m_engineClosed);
}

void NativePreferencesSyncIndicator::bind(NativePreferencesSync* engine)
{
    // Raised before anything else changes, so that steps already queued and a run still awaiting
    // see themselves as outdated.
    ++m_generation;
    m_panelOpen = false;
    QObject::disconnect(m_listening);
    QObject::disconnect(m_engineGone);
    QObject::disconnect(m_engineClosed);
    // A disposed engine counts as none. The status then stays empty, which hides the control and
    // empties its badge, tooltip and panel lines.
    m_sync = engine && !engine->isDisposed() ? engine : nullptr;
    m_status = m_sync ? std::optional<NativePreferencesStatus>(m_sync->status()) : std::nullopt;
    if (m_sync) {
        m_listening = connect(m_sync, &NativePreferencesSync::statusChanged, this,
                              &NativePreferencesSyncIndicator::statusChanged);
        // An engine the workspace drops or closes goes without a last status.
        m_engineGone = connect(m_sync, &QObject::destroyed, this, [this] { bind(nullptr); });
        m_engineClosed = connect(m_sync, &NativePreferencesSync::disposed, this, [this] { bind(nullptr); });
    }
    // A run in flight for the previous binding returns early and leaves this flag alone, so it has
    // to be cleared here or the control would stay busy.
    m_refreshing = false;
    m_error.reset();
    emit changed();
}

void NativePreferencesSyncIndicator::setAccountLabel(std::optional<QString> label)
{
    m_accountLabel = std::move(label);
    emit changed();
}

void NativePreferencesSyncIndicator::setEngine(QObject* engine)
{
    // The cast gives null for an object of another type, which unbinds just as a null engine does.
    auto* sync = qobject_cast<NativePreferencesSync*>(engine);
    // Null over null and the same live engine change nothing. The same engine after its disposal
    // passes on to bind(), which lets it go.
    if (sync == m_sync.data() && (!sync || !sync->isDisposed()))
        return;
    bind(sync);
}

void NativePreferencesSyncIndicator::setAccountLabelText(const QString& label)
{
    // A label never set differs from an empty one, so a first call with "" still rebinds.
    if (m_accountLabel && *m_accountLabel == label)
        return;
    m_accountLabel = label;
    // Rebinding also closes the panel, drops a manual error and outdates a running refresh; its
    // changed() announces the new label.
    bind(m_sync);
}

void NativePreferencesSyncIndicator::statusChanged()
{
    if (!live()) {
        bind(m_sync);
        return;
    }
    m_status = m_sync->status();
    // Cleared before shown() is asked: a panel whose control was visible only through this error
    // closes now.
    m_error.reset();
    if (m_panelOpen && !shown())
        m_panelOpen = false;
    emit changed();
    // The new status may have changed busy(), and with it the part of the panel that should hold
    // the focus.
    focusPanel();
}

bool NativePreferencesSyncIndicator::live() const
{
    return m_sync && !m_sync->isDisposed();
}

bool NativePreferencesSyncIndicator::busy() const
{
    // The own flag covers the time before the engine reports syncing and after it stops, until the
    // awaited run has returned.
    return m_refreshing || (m_status && m_status->state == NativePreferencesSyncState::syncing);
}

bool NativePreferencesSyncIndicator::attention() const
{
    return m_error
        || (m_status && (m_status->state == NativePreferencesSyncState::unavailable || m_status->conflicts > 0));
}

bool NativePreferencesSyncIndicator::shown() const
{
    // Conflicts alone don't show the control: synced with 2 conflicts has attention() true, yet
    // stays hidden.
    if (!live() || !m_status)
        return false;
    if (m_error)
        return true;
    switch (m_status->state) {
    case NativePreferencesSyncState::unavailable:
        return true;
    case NativePreferencesSyncState::local:
    case NativePreferencesSyncState::pending:
        return m_status->pending >= 1;
    case NativePreferencesSyncState::syncing:
    case NativePreferencesSyncState::synced:
        return false;
    }
    return false;
}

bool NativePreferencesSyncIndicator::plainCloud() const
{
    return m_status
        && (m_status->state == NativePreferencesSyncState::local
            || m_status->state == NativePreferencesSyncState::pending);
}

QString NativePreferencesSyncIndicator::badge() const
{
    // Busy comes first, then attention: 5 pending changes with 1 conflict give "!", not "5".
    // Without attention 99 gives "99" and 100 gives "99+".
    if (busy() || !m_status)
        return {};
    if (attention())
        return QStringLiteral("!");
    if (m_status->pending >= 100)
        return QStringLiteral("99+");
    return m_status->pending >= 1 ? QString::number(m_status->pending) : QString();
}

QString NativePreferencesSyncIndicator::stateText(NativePreferencesSyncState state)
{
    switch (state) {
    case NativePreferencesSyncState::local:
    case NativePreferencesSyncState::pending:
        return QStringLiteral("Saved on this device");
    case NativePreferencesSyncState::syncing:
        return QStringLiteral("Syncing changes…");
    case NativePreferencesSyncState::synced:
        return QStringLiteral("All changes saved to your account");
    case NativePreferencesSyncState::unavailable:
        return QStringLiteral("Account sync is unavailable");
    }
    return {};
}

QString NativePreferencesSyncIndicator::pendingText(int count)
{
    // 1 gives "1 change waiting to upload", 3 gives "3 changes waiting to upload".
    return QString::number(count) + (count == 1 ? QStringLiteral(" change") : QStringLiteral(" changes"))
        + QStringLiteral(" waiting to upload");
}

QString NativePreferencesSyncIndicator::tooltip() const
{
    if (!m_status)
        return {};
    // Parts are joined by a full stop, so a local state with 2 pending reads "Account sync: Saved
    // on this device. 2 changes waiting to upload".
    QStringList parts{QStringLiteral("Account sync: ") + stateText(m_status->state)};
    if (m_status->pending >= 1)
        parts.append(pendingText(m_status->pending));
    if (m_status->conflicts > 0)
        parts.append(QStringLiteral("Another device updated a saved item"));
    return parts.join(QStringLiteral(". "));
}

QStringList NativePreferencesSyncIndicator::panelLines() const
{
    if (!m_status)
        return {};
    // Trimmed first, so a label of blanks falls back like a missing one.
    const QString label = m_accountLabel.value_or(QString()).trimmed();
    QStringList lines{QStringLiteral("Account sync"), label.isEmpty() ? QStringLiteral("Primary account") : label,
                      stateText(m_status->state)};
    if (m_status->pending >= 1)
        lines.append(pendingText(m_status->pending));
    if (m_status->state == NativePreferencesSyncState::unavailable)
        lines.append(
            m_status->message.value_or(QStringLiteral("Your saved changes remain on this device and will retry.")));
    // With c = 2 the line reads "Another device changed 2 saved items. The latest server versions
    // were kept."
    if (const qint64 c = m_status->conflicts; c > 0)
        lines.append(QStringLiteral("Another device changed ")
                     + (c == 1 ? QStringLiteral("a saved item") : QString::number(c) + QStringLiteral(" saved items"))
                     + QStringLiteral(". The latest server ")
                     + (c == 1 ? QStringLiteral("version was") : QStringLiteral("versions were"))
                     + QStringLiteral(" kept."));
    if (m_error)
        lines.append(*m_error);
    lines.append(QStringLiteral("Syncs favourites, history bookmarks, saved map views and tab sets."));
    return lines;
}

QString NativePreferencesSyncIndicator::refreshLabel() const
{
    if (busy())
        return QStringLiteral("Syncing…");
    if (m_error || (m_status && m_status->state == NativePreferencesSyncState::unavailable))
        return QStringLiteral("Retry");
    return QStringLiteral("Sync now");
}

bool NativePreferencesSyncIndicator::refreshEnabled() const
{
    return !busy() && live();
}

void NativePreferencesSyncIndicator::togglePanel()
{
    if (m_panelOpen) {
        closePanel();
        return;
    }
    if (!live() || !shown())
        return;
    m_panelOpen = true;
    m_menuGeneration = m_generation;
    emit changed();
    focusPanel();
}

void NativePreferencesSyncIndicator::closePanel()
{
    if (!m_panelOpen)
        return;
    m_panelOpen = false;
    emit changed();
    // Back to the button, unless by then the panel opened again, the control hid or the
    // engine changed.
    if (m_menuGeneration != m_generation)
        return;
    // The step runs later, so it compares the generation and asks for the panel and visibility
    // again at that time.
    const int generation = m_generation;
    later([this, generation] {
        if (generation == m_generation && !m_panelOpen && shown())
            emit focusRequested(QLatin1String(focusTrigger));
    });
}

void NativePreferencesSyncIndicator::focusPanel()
{
    if (!m_panelOpen)
        return;
    const int generation = m_generation;
    later([this, generation] {
        if (generation == m_generation && m_panelOpen && live())
            emit focusRequested(QLatin1String(busy() ? focusDetails : focusRefresh));
    });
}

void NativePreferencesSyncIndicator::setAfterFrame(std::function<void(std::function<void()>)> afterFrame)
{
    m_afterFrame = std::move(afterFrame);
}

void NativePreferencesSyncIndicator::later(std::function<void()> step)
{
    const QPointer<NativePreferencesSyncIndicator> self(this);
    // The step captures the raw object, and a hook may hold it longer than the object lives, hence
    // the guarded pointer around it.
    auto guarded = [self, step = std::move(step)] {
        if (self)
            step();
    };
    if (m_afterFrame)
        m_afterFrame(std::move(guarded));
    else
        QMetaObject::invokeMethod(this, std::move(guarded), Qt::QueuedConnection);
}

QColor NativePreferencesSyncIndicator::attentionColour(bool darkTheme) const
{
    return darkTheme ? QColor(0xFF, 0xC4, 0x5C) : QColor(0xB9, 0x77, 0x0E);
}

void NativePreferencesSyncIndicator::refresh()
{
    if (!live() || m_refreshing || (m_status && m_status->state == NativePreferencesSyncState::syncing))
        return;
    // A QCoro task starts at once and carries on after its handle is dropped. The refreshing flag
    // is therefore set before this call returns, and a second click is turned away above.
    QCoro::Task<> run = runRefresh();
    Q_UNUSED(run);
}

QCoro::Task<> NativePreferencesSyncIndicator::runRefresh()
{
    const int generation = m_generation;
    const QPointer<NativePreferencesSyncIndicator> self(this);
    const QPointer<NativePreferencesSync> engine = m_sync;
    m_refreshing = true;
    m_error.reset();
    emit changed();
    focusPanel();
    auto run = engine->refresh();
    co_await run;
    // The object itself may be gone after the await, so the guarded pointer is tested before any
    // member. An outdated run must not touch the flag or error, which may belong to a newer one.
    if (!self || self->m_generation != generation)
        co_return;
    // The engine never fails its caller: a failed run shows as its unavailable state.
    if (engine && !engine->isDisposed() && engine->status().state == NativePreferencesSyncState::unavailable)
        m_error = QStringLiteral("Could not sync. Your saved changes remain on this device.");
    // Cleared before the focus step is queued, so the focus can return to the sync button instead
    // of the panel's body.
    m_refreshing = false;
    emit changed();
    focusPanel();
}

} // namespace vantorel
