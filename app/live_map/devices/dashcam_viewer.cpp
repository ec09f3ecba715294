/*
 * Loads one capture while it is on view, plays it if it is a clip, and gives up file and player
 * when it leaves view. load() starts a coroutine that checks the context, downloads, checks again
 * and opens a player, holding the results in m_pending until they move to m_file and m_player
 * together. release() raises m_generation, so a coroutine resuming from a wait sees through
 * current() that its work is outdated. Each coroutine must test its QPointer before touching a
 * member, since the viewer may be destroyed during a wait.
 */
#include "live_map/devices/dashcam_viewer.h"

#include "live_map/client/camera_folders.h"
#include "live_map/client/live_map_exception.h"

#include <QDir>
#include <QFileInfo>

namespace vantorel {

namespace {

// Each downloaded file lies alone in its own folder.
void removeDownload(const QString& file)
{
    if (!file.isEmpty())
        camera_folders::removeInBackground(QFileInfo(file).path());
}

} // namespace

QString dashcamDuration(qint64 milliseconds)
{
    // Negative times count as zero and part seconds are cut off: 125900 ms gives 125 s and so
    // 2:05.
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

DashcamMediaViewerState::DashcamMediaViewerState(DashcamViewerInputs inputs, DashcamPlayerFactory players,
                                                 QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_players(std::move(players))
{
}

DashcamMediaViewerState::~DashcamMediaViewerState()
{
    // Set before release() so that active() and current() are already false for anything called
    // during the teardown.
    m_disposed = true;
    release();
}

void DashcamMediaViewerState::setOwnerActive(bool active)
{
    const bool was = this->active();
    m_ownerActive = active;
    activeChanged(was);
}

void DashcamMediaViewerState::setShown(bool shown)
{
    const bool was = active();
    m_shown = shown;
    activeChanged(was);
}

void DashcamMediaViewerState::activeChanged(bool was)
{
    // One flag alone may change nothing: with the owner inactive, setShown(true) leaves active()
    // false and no load starts.
    if (was == active())
        return;
    if (was) {
        release();
        emit changed();
        return;
    }
    emit changed();
    load();
}

void DashcamMediaViewerState::setMedia(const DashcamMedia& media)
{
    const bool same = media.id == m_inputs.media.id && media.mediaPath == m_inputs.media.mediaPath;
    m_inputs.media = media;
    if (same)
        return;
    // When inactive, load() returns at once and the new record is fetched on the next activation.
    release();
    emit changed();
    load();
}

bool DashcamMediaViewerState::current(quint64 generation) const
{
    return !m_disposed && active() && generation == m_generation;
}

void DashcamMediaViewerState::retry()
{
    load();
}

void DashcamMediaViewerState::load()
{
    // A failed load leaves no file and clears m_loading, which is why retry() gets through here,
    // while a second call during a load does nothing.
    if (!active() || m_loading || !m_file.isEmpty())
        return;
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_failure.reset();
    emit changed();
    auto running = runLoad(generation);
    Q_UNUSED(running);
}

QCoro::Task<> DashcamMediaViewerState::runLoad(quint64 generation)
{
    QPointer<DashcamMediaViewerState> self(this);
    // Copied into the coroutine, because m_inputs can be replaced or destroyed during a wait.
    const auto contextCheck = m_inputs.contextCheck;
    const auto loader = m_inputs.loader;
    const DashcamMedia media = m_inputs.media;
    const auto players = m_players;
    const bool clip = this->clip();
    std::exception_ptr failure;
    try {
        co_await contextCheck();
        if (!self || !current(generation))
            co_return;
        QString file = co_await loader(media);
        // Held back so that the downloaded file first gets an owner, or is removed, before the
        // error is thrown on.
        std::exception_ptr checkFailure;
        try {
            co_await contextCheck();
        } catch (...) {
            checkFailure = std::current_exception();
        }
        // The file is known only to this coroutine so far, so no release() could have deleted it;
        // that has to happen here.
        if (!self || !current(generation)) {
            removeDownload(file);
            co_return;
        }
        // From here m_pending owns the file, so a release() or the destructor can dispose of it,
        // and of the player, while initialise() is still waiting.
        m_pending.file = file;
        if (checkFailure)
            std::rethrow_exception(checkFailure);
        if (clip) {
            m_pending.player = players ? players(file) : nullptr;
            if (!m_pending.player)
                throw LiveMapException(viewer_text::playFailed.toString());
            DashcamPlayer* player = m_pending.player.get();
            co_await player->initialise();
            if (!self)
                co_return;
            if (!current(generation)) {
                // A release meanwhile has taken the pending pair and disposed of it.
                co_return;
            }
        }
        // File and player become visible together, after the player has opened, and its signals
        // are forwarded only from then on.
        m_file = std::exchange(m_pending.file, QString());
        m_player = std::move(m_pending.player);
        if (m_player)
            connect(m_player.get(), &DashcamPlayer::changed, this, &DashcamMediaViewerState::changed);
        m_loading = false;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // With another generation, release() has already emptied m_pending, or its content belongs to
    // a newer load and must be left alone.
    if (generation == m_generation)
        dispose(std::exchange(m_pending, Pair{}));
    if (!current(generation) || !report(failure, generation))
        co_return;
    m_loading = false;
    emit changed();
}

// Stores the sentence for the user: the error's own message for a LiveMapException, the general
// one for other errors, which do not reach onError.
bool DashcamMediaViewerState::report(const std::exception_ptr& failure, quint64 generation)
{
    QPointer<DashcamMediaViewerState> self(this);
    QString sentence = viewer_text::openFailed.toString();
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        sentence = error.message();
        if (m_inputs.onError)
            m_inputs.onError(error);
    } catch (...) {
    }
    // onError is outside code that may destroy the viewer or make it move on, so both are checked
    // before m_failure is written.
    if (!self || !current(generation))
        return false;
    m_failure = sentence;
    return true;
}

// Sends no changed(); callers emit it once their own state is set. The members are emptied before
// anything is disposed of, so a call coming back in finds nothing to release twice.
void DashcamMediaViewerState::release()
{
    m_fullscreen = false;
    ++m_generation;
    Pair shown{std::move(m_player), std::exchange(m_file, QString())};
    Pair pending = std::exchange(m_pending, Pair{});
    m_loading = false;
    m_failure.reset();
    dispose(std::move(shown));
    dispose(std::move(pending));
}

void DashcamMediaViewerState::dispose(Pair pair)
{
    if (pair.player) {
        // Disconnected first so that signals sent during disposal do not reach the viewer; the
        // player lets go of the file before its folder is removed.
        pair.player->disconnect(this);
        pair.player->dispose();
        pair.player.reset();
    }
    if (pair.file.isEmpty() || m_disposals.contains(pair.file))
        return;
    m_disposals.insert(pair.file, true);
    removeDownload(pair.file);
}

QUrl DashcamMediaViewerState::fileUrl() const
{
    return m_file.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_file);
}

bool DashcamMediaViewerState::playing() const
{
    return m_player && m_player->playing();
}

QString DashcamMediaViewerState::playLabel() const
{
    return playing() ? QStringLiteral("Pause") : QStringLiteral("Play clip");
}

QString DashcamMediaViewerState::timeText() const
{
    if (!m_player)
        return {};
    return dashcamDuration(m_player->positionMs()) + QStringLiteral(" / ") + dashcamDuration(m_player->durationMs());
}

double DashcamMediaViewerState::progress() const
{
    // An unknown duration gives 0 and avoids a division by zero; 7500 of 30000 ms gives 0.25.
    if (!m_player || m_player->durationMs() <= 0)
        return 0;
    return std::clamp(double(m_player->positionMs()) / double(m_player->durationMs()), 0.0, 1.0);
}

QObject* DashcamMediaViewerState::surface() const
{
    return m_player ? m_player->surface() : nullptr;
}

QString DashcamMediaViewerState::photoDescription() const
{
    return QStringLiteral("Selected ") + dashcamSourceLabel(m_inputs.media.source).toLower()
        + QStringLiteral(" camera photo");
}

QString DashcamMediaViewerState::fullscreenTitle() const
{
    return dashcamSourceLabel(m_inputs.media.source) + QStringLiteral(" · ")
        + (clip() ? QStringLiteral("Clip") : QStringLiteral("Photo"));
}

void DashcamMediaViewerState::togglePlay()
{
    if (!m_player)
        return;
    auto running = runToggle(m_generation, m_player.get());
    Q_UNUSED(running);
}

QCoro::Task<> DashcamMediaViewerState::runToggle(quint64 generation, DashcamPlayer* player)
{
    QPointer<DashcamMediaViewerState> self(this);
    const auto contextCheck = m_inputs.contextCheck;
    std::exception_ptr failure;
    try {
        co_await contextCheck();
        // The pointer is only compared until it is known to be the player still held, since a
        // release during the check would have deleted it.
        if (!self || !current(generation) || m_player.get() != player)
            co_return;
        if (player->playing()) {
            player->pause();
        } else {
            // A clip that played to its end starts again from the beginning.
            if (player->durationMs() > 0 && player->positionMs() >= player->durationMs())
                player->seek(0);
            player->play();
        }
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(generation) || m_player.get() != player)
        co_return;
    report(failure, generation);
    if (!self)
        co_return;
    release();
    // Has to follow release(), which clears m_failure; it replaces the sentence that report()
    // stored.
    m_failure = viewer_text::playFailed.toString();
    emit changed();
}

void DashcamMediaViewerState::seek(double fraction)
{
    // Ignored while the duration is unknown. In a 30000 ms clip 0.5 seeks to 15000, and 1.4 is
    // limited to the end.
    if (m_player && m_player->durationMs() > 0)
        m_player->seek(qint64(std::clamp(fraction, 0.0, 1.0) * double(m_player->durationMs())));
}

void DashcamMediaViewerState::openFullscreen()
{
    if (!active() || m_file.isEmpty() || m_fullscreen)
        return;
    auto running = runOpenFullscreen(m_generation, m_file);
    Q_UNUSED(running);
}

QCoro::Task<> DashcamMediaViewerState::runOpenFullscreen(quint64 generation, QString file)
{
    QPointer<DashcamMediaViewerState> self(this);
    const auto contextCheck = m_inputs.contextCheck;
    std::exception_ptr failure;
    try {
        co_await contextCheck();
        // m_fullscreen is tested again because a second call may have started before the first
        // one's check finished.
        if (!self || !current(generation) || m_file != file || m_fullscreen)
            co_return;
        m_fullscreen = true;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(generation) || !report(failure, generation))
        co_return;
    // Saved because release() clears it; the viewer then shows the reason without the file.
    const QString sentence = this->failure();
    release();
    m_failure = sentence;
    emit changed();
}

void DashcamMediaViewerState::closeFullscreen()
{
    if (!m_fullscreen)
        return;
    m_fullscreen = false;
    emit changed();
}

} // namespace vantorel
