/*
 * Gets an asset's photo through the screen's image cache and leaves the placeholder in place when
 * there is none. Each opening raises the generation, clears the last result and waits for the
 * fetch, whose file counts only while that generation is the newest. When the view reports a file
 * that will not decode, the photo is hidden at once and the cached copy is removed a turn of the
 * event loop later.
 */
#include "prestart_screens/parts/prestart_asset_photo_state.h"

#include "core/isolated_text.h"

#include <QDebug>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vantorel {

PrestartAssetPhotoState::PrestartAssetPhotoState(QObject* parent)
    : PrestartCachedImage(parent)
{
}

void PrestartAssetPhotoState::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit labelChanged();
    emit accessibleNameChanged();
}

QString PrestartAssetPhotoState::accessibleName() const
{
    return (hasFile() ? QStringLiteral("Photo of ") : QStringLiteral("Asset ")) + isolatedText(m_label);
}

QCoro::Task<> PrestartAssetPhotoState::open()
{
    const int generation = ++m_generation;
    // Read before the reset: the accessible name changes here only if a photo was showing, from
    // "Photo of" to "Asset".
    const bool hadFile = hasFile();
    m_file.reset();
    m_decodeFailed = false;
    emit changed();
    if (hadFile)
        emit accessibleNameChanged();

    const std::optional<QUrl> resolved = address();
    const std::shared_ptr<QuestionImageCache> cache = sharedCache();
    if (!resolved || !cache)
        co_return;
    QPointer<PrestartAssetPhotoState> self(this);
    std::optional<QString> result;
    try {
        auto fetch = cache->fetch(*resolved);
        result = co_await fetch;
    } catch (const std::exception& error) {
        // A failed fetch is only logged; the result stays empty and the placeholder remains.
        qWarning() << "[VN-PRESTART] an asset photo could not be fetched:" << error.what();
    }
    // The object may have been destroyed during the wait, so the guard is tested before any member
    // is read.
    if (!self || m_generation != generation || !result)
        co_return;
    m_file = result;
    emit changed();
    emit accessibleNameChanged();
}

void PrestartAssetPhotoState::decodeFailed(int generation)
{
    // Drops reports about an older file, and repeated ones, since the first report already makes
    // hasFile() false.
    if (generation != m_generation || !hasFile())
        return;
    m_decodeFailed = true;
    emit changed();
    emit accessibleNameChanged();
    if (m_removedGeneration == generation)
        return;
    m_removedGeneration = generation;
    QTimer::singleShot(0, this, [this, generation] {
        // If a new load has begun meanwhile, removing the copy could take away the very file it is
        // fetching.
        if (generation == m_generation)
            dropUnreadable();
    });
}

QCoro::Task<> PrestartAssetPhotoState::dropUnreadable()
{
    // Link and cache are taken before changed() is emitted, as a handler could alter the inputs.
    // After the wait only locals are used, so this coroutine needs no guard for a destroyed
    // object.
    const std::optional<QUrl> resolved = address();
    const std::shared_ptr<QuestionImageCache> cache = sharedCache();
    // Forgotten first: the view decodes without the toolkit's picture cache, so the placeholder
    // stays until the next opening fetches the file again.
    m_file.reset();
    emit changed();
    if (!resolved || !cache)
        co_return;
    try {
        auto removal = cache->remove(*resolved);
        co_await removal;
    } catch (const std::exception& error) {
        qWarning() << "[VN-PRESTART] an unreadable asset photo could not be removed:" << error.what();
    }
}

int PrestartAssetPhotoState::decodeSide(qreal side, qreal devicePixelRatio)
{
    const double pixels = std::ceil(side * devicePixelRatio);
    // Converting NaN or infinity to int is undefined, so these take the upper limit. Otherwise
    // 33.3 at a ratio of 1.25 is 41.625 and gives 42, and a side of 0 gives 1.
    if (!std::isfinite(pixels))
        return 2048;
    return int(std::clamp(pixels, 1.0, 2048.0));
}

qreal PrestartAssetPhotoState::placeholderIconSize(qreal side)
{
    // A side of 40 gives 20.8; 20 would give 10.4 and is raised to 16, and 60 would give 31.2 and
    // is cut to 28.
    return std::clamp(side * 0.52, 16.0, 28.0);
}

} // namespace vantorel
