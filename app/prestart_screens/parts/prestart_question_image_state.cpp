/*
 * Loads one reference image through the screen's cache and tracks whether its picture can be seen.
 * open() raises the generation, shows loading, waits for the fetch and stores the file or marks it
 * unavailable. The view answers with the generation it drew: pictureShown() reports the picture as
 * available, and decodeFailed() leads to dropUnreadable(), which removes the copy. Answers from an
 * older generation are ignored.
 */
#include "prestart_screens/parts/prestart_question_image_state.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vantorel {

namespace {

int questionImagePixels(qreal logical, qreal ratio, int most)
{
    const double pixels = std::ceil(logical * ratio);
    // An infinite or NaN size has no int value, so it takes the largest size. Clamping before the
    // cast keeps big finite values in range too: 220 at ratio 10 gives 2200, cut to 2048.
    if (!std::isfinite(pixels))
        return most;
    return int(std::clamp(pixels, 1.0, double(most)));
}

} // namespace

PrestartQuestionImageState::PrestartQuestionImageState(QObject* parent)
    : PrestartCachedImage(parent)
{
}

void PrestartQuestionImageState::setImageVersion(const QString& version)
{
    if (version == m_imageVersion)
        return;
    m_imageVersion = version;
    inputChanged();
}

std::optional<QString> PrestartQuestionImageState::version() const
{
    if (m_imageVersion.isEmpty())
        return std::nullopt;
    return m_imageVersion;
}

void PrestartQuestionImageState::retry()
{
    if (!started() || m_removing)
        return;
    open(true);
}

QCoro::Task<> PrestartQuestionImageState::open(bool refresh)
{
    // Each open gets its own number. A fetch that ends after a newer open sees the difference
    // below and leaves the newer state alone.
    const int generation = ++m_generation;
    m_file.reset();
    m_unavailable = false;
    m_removing = false;
    m_loading = true;
    emit changed();
    report(true);

    QPointer<PrestartQuestionImageState> self(this);
    const std::optional<QUrl> resolved = address();
    const std::shared_ptr<QuestionImageCache> cache = sharedCache();
    std::optional<QString> result;
    if (resolved && cache) {
        auto fetch = cache->fetch(*resolved, version(), refresh);
        result = co_await fetch;
    }
    // The object may be destroyed during the wait, so self is tested before any member is read.
    if (!self || m_generation != generation)
        co_return;
    m_file = result;
    m_loading = false;
    m_unavailable = !result.has_value();
    emit changed();
}

void PrestartQuestionImageState::pictureShown(int generation)
{
    if (generation != m_generation || !showsPreview())
        return;
    report(false);
}

void PrestartQuestionImageState::decodeFailed(int generation)
{
    if (generation != m_generation || m_unavailable)
        return;
    // Handled in a later event-loop turn, so the checks are repeated: an open in between makes
    // this failure stale.
    QTimer::singleShot(0, this, [this, generation] {
        if (generation != m_generation || m_unavailable)
            return;
        dropUnreadable(generation);
    });
}

QCoro::Task<> PrestartQuestionImageState::dropUnreadable(int generation)
{
    const std::optional<QUrl> resolved = address();
    const std::optional<QString> imageVersion = version();
    const std::shared_ptr<QuestionImageCache> cache = sharedCache();

    m_unavailable = true;
    // Blocks retry() until the removal ends, so a new download of the same address does not run
    // against it. A failed removal is logged and still clears the flag.
    m_removing = true;
    emit changed();
    report(true);

    // The view decodes without the toolkit's picture cache and keys each picture by its
    // generation, so nothing of the unreadable file stays to be shown again.
    QPointer<PrestartQuestionImageState> self(this);
    try {
        if (resolved && cache) {
            auto removal = cache->remove(*resolved, imageVersion);
            co_await removal;
        }
    } catch (const std::exception& error) {
        qWarning() << "[VN-PRESTART] an unreadable reference image could not be removed:" << error.what();
    }
    if (!self || m_generation != generation)
        co_return;
    m_removing = false;
    emit changed();
}

void PrestartQuestionImageState::report(bool unavailable)
{
    // When true and then false are reported before the queue runs, the first callback finds
    // m_lastReported false and stays silent.
    if (m_lastReported == unavailable)
        return;
    m_lastReported = unavailable;
    const int generation = m_generation;
    QTimer::singleShot(0, this, [this, generation, unavailable] {
        if (generation != m_generation || m_lastReported != unavailable)
            return;
        if (m_onAvailability)
            m_onAvailability(unavailable);
        emit availability(unavailable);
    });
}

QSize PrestartQuestionImageState::previewDecodeSize(qreal availableWidth, qreal devicePixelRatio, qreal screenWidth)
{
    // A width of 360 at ratio 3 gives 1080 by 660 pixels.
    const qreal width = std::isfinite(availableWidth) && availableWidth > 0 ? availableWidth : screenWidth;
    return {questionImagePixels(width, devicePixelRatio, 4096),
            questionImagePixels(previewHeight, devicePixelRatio, 2048)};
}

} // namespace vantorel
