/*
 * Opens a cached PDF document for a view and tracks loading, loaded and failure. open() starts a
 * new generation; runOpening() then gets the file from the cache, tests it on a pool thread and
 * wraps it in a controller. The view reports back through viewLoaded() and viewFailed() with the
 * generation it was showing, so a late report about an earlier opening is ignored. A file that
 * cannot be opened or shown is deleted by fail(), which lets a later open() fetch it again.
 */
#include "prestart_screens/pages/document_viewer_screen.h"

#include "core/pool_task.h"
#include "prestart/cache/document_cache.h"
#include "prestart_screens/pages/prestart_pdf_controller.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <memory>
#include <optional>

namespace vantorel {

DocumentViewerScreenState::DocumentViewerScreenState(CachedDocument document, DocumentCache& cache, QObject* parent)
    : QObject(parent)
    , m_document(std::move(document))
    , m_cache(cache)
{ }

DocumentViewerScreenState::~DocumentViewerScreenState()
{
    dispose();
}

QString DocumentViewerScreenState::title() const
{
    // A missing title and an empty one both fall back to the untitled text.
    return m_document.title && !m_document.title->isEmpty() ? *m_document.title : QString::fromLatin1(untitled);
}

void DocumentViewerScreenState::open()
{
    if (m_disposed)
        return;
    // The generation rises before anything is cleared, so an opening still waiting finds itself
    // stale and cannot overwrite the new state.
    ++m_generation;
    const int generation = m_generation;
    emit generationChanged();
    dropController();
    setLoaded(false);
    setFailure({});
    setLoading(true);
    auto opening = runOpening(generation);
    Q_UNUSED(opening)
}

QCoro::Task<> DocumentViewerScreenState::runOpening(int generation)
{
    QPointer<DocumentViewerScreenState> self(this);
    // Cache, id and address are taken into the coroutine because the fallback below uses them
    // after a wait, before it is known whether this object still exists.
    DocumentCache& cache = m_cache;
    const qint64 id = m_document.id;
    const QUrl address(m_document.url);
    std::optional<QString> file;
    try {
        // The cache answers a file it holds from this same address without asking the network,
        // and fetches a document the platform has revised since; a file kept from an older
        // address still shows while that fetch cannot be made.
        auto downloading = cache.download(id, address);
        file = co_await downloading;
        // No file from the download leads to the path the cache keeps for this id, accepted only
        // if a regular file is there.
        if (!file) {
            auto locating = cache.fileFor(id);
            const QString kept = co_await locating;
            auto checking = onPool<bool>([kept] { return QFileInfo(kept).isFile(); });
            if (co_await checking)
                file = kept;
        }
    } catch (...) {
        file.reset();
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    // Without a file nothing is deleted, and the failure says it was not downloaded rather than
    // that it could not be opened.
    if (!file) {
        setLoading(false);
        setFailure(QString::fromLatin1(notDownloadedSentence));
        co_return;
    }

    std::shared_ptr<PrestartPdfFile> opened;
    try {
        auto opening = onPool<std::shared_ptr<PrestartPdfFile>>([path = *file] { return PrestartPdfFile::openTested(path); });
        opened = co_await opening;
    } catch (...) {
        opened.reset();
    }
    if (!self || !self->isCurrent(generation)) {
        // No controller will take over this file, so it is closed here.
        if (opened)
            opened->close();
        co_return;
    }
    if (!opened) {
        auto failing = fail(*file, generation);
        co_await failing;
        co_return;
    }
    // Loading ends here, but loaded stays false until the view calls viewLoaded().
    m_controller = new PrestartPdfController(std::move(opened), this);
    emit controllerChanged();
    setLoading(false);
}

QCoro::Task<> DocumentViewerScreenState::fail(QString file, int generation)
{
    // Checked before the delete as well as after it: an outdated report must not remove a file
    // that a newer opening may be using.
    if (!isCurrent(generation))
        co_return;
    QPointer<DocumentViewerScreenState> self(this);
    // A failing delete changes nothing: the next opening finds the file and fails again.
    auto deleting = onPool<bool>([file] { return QFile::remove(file); });
    try {
        co_await deleting;
    } catch (...) {
    }
    if (!self || !self->isCurrent(generation))
        co_return;
    dropController();
    setLoading(false);
    setLoaded(false);
    setFailure(QString::fromLatin1(couldNotOpenSentence));
}

void DocumentViewerScreenState::viewLoaded(int generation)
{
    // A report counts only while its controller is still in place.
    if (isCurrent(generation) && m_controller)
        setLoaded(true);
}

void DocumentViewerScreenState::viewFailed(int generation)
{
    if (!isCurrent(generation))
        return;
    // The view stops counting as loaded at once; finding and deleting the file takes longer.
    setLoaded(false);
    auto failing = failFromView(generation);
    Q_UNUSED(failing)
}

QCoro::Task<> DocumentViewerScreenState::failFromView(int generation)
{
    QPointer<DocumentViewerScreenState> self(this);
    QString file;
    try {
        auto locating = m_cache.fileFor(m_document.id);
        file = co_await locating;
    } catch (...) {
        co_return;
    }
    // fail() compares the generation itself, so here it is enough that the object still exists.
    if (!self)
        co_return;
    auto failing = fail(file, generation);
    co_await failing;
}

void DocumentViewerScreenState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    // Openings and deletions still waiting become stale and leave the state untouched.
    ++m_generation;
    emit generationChanged();
    dropController();
}

void DocumentViewerScreenState::dropController()
{
    if (!m_controller)
        return;
    PrestartPdfController* old = m_controller;
    // The member is cleared and announced first, so the view lets go of the controller before it
    // is disposed.
    m_controller = nullptr;
    emit controllerChanged();
    old->dispose();
    // The view may still hold it for the frame that shows the change.
    old->deleteLater();
}

void DocumentViewerScreenState::setLoading(bool loading)
{
    // The setters signal real changes only, so open() can reset all three values without needless
    // updates.
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}

void DocumentViewerScreenState::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit loadedChanged();
}

void DocumentViewerScreenState::setFailure(const QString& failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    emit failureChanged();
}

} // namespace vantorel
