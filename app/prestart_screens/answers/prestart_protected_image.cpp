/*
 * Reads one image through the media reader, decodes the bytes by way of onPool and reports
 * progress as a status. Each read takes a new generation number, and a coroutine that resumes to
 * find another number drops its result, so the newest path or reader wins. Input changes start a
 * read only once start() has run, which lets the inputs be set in any order before that.
 */
#include "prestart_screens/answers/prestart_protected_image.h"

#include "core/pool_task.h"

#include <QBuffer>
#include <QImageReader>

#include <QCoro/QCoroFuture>

#include <utility>

namespace vantorel {

namespace {

// A photo shows 220 high across a page; a larger decode only costs memory.
constexpr int protectedImageMaxSide = 2048;

QImage decodeProtectedImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 4096 x 3072 photo decodes at 2048 x 1536. The bound is square, so it still holds when the
    // orientation transform swaps the sides afterwards. A size the format cannot tell beforehand
    // means a full decode.
    if (size.isValid() && (size.width() > protectedImageMaxSide || size.height() > protectedImageMaxSide))
        reader.setScaledSize(size.scaled(protectedImageMaxSide, protectedImageMaxSide, Qt::KeepAspectRatio));
    return reader.read();
}

} // namespace

PrestartProtectedImageState::PrestartProtectedImageState(QObject* parent)
    : QObject(parent)
{ }

PrestartProtectedImageState::~PrestartProtectedImageState()
{
    ++m_generation;
}

void PrestartProtectedImageState::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    inputChanged(true);
}

void PrestartProtectedImageState::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    inputChanged(false);
}

void PrestartProtectedImageState::setReader(PrestartMediaReader* reader)
{
    if (m_reader == reader)
        return;
    m_reader = reader;
    inputChanged(true);
}

QString PrestartProtectedImageState::unavailableText() const
{
    return m_label + QStringLiteral(" unavailable · Retry");
}

QString PrestartProtectedImageState::undecodableText() const
{
    return m_label + QStringLiteral(" could not be displayed.");
}

void PrestartProtectedImageState::start()
{
    if (m_started)
        return;
    m_started = true;
    read();
}

void PrestartProtectedImageState::retry()
{
    if (m_started && m_status == Status::Failed)
        read();
}

void PrestartProtectedImageState::inputChanged(bool readAgain)
{
    emit inputsChanged();
    if (readAgain && m_started)
        read();
}

void PrestartProtectedImageState::read()
{
    const int generation = ++m_generation;
    m_image = {};
    setStatus(Status::Loading);
    // setStatus stays silent when the status is already Loading, so the cleared image is announced
    // here.
    emit changed();
    // The task runs at once up to its first wait, and dropping it does not cancel it; the
    // generation check discards a stale result.
    auto running = run(generation);
    Q_UNUSED(running)
}

QCoro::Task<> PrestartProtectedImageState::run(int generation)
{
    QPointer<PrestartProtectedImageState> self(this);
    QPointer<PrestartMediaReader> reader = m_reader;
    if (!reader) {
        // Without a reader the image has nothing to show and nothing to retry with.
        setStatus(Status::Failed);
        co_return;
    }
    ++m_reads;
    QByteArray bytes;
    bool failed = false;
    try {
        auto reading = reader->read(m_url);
        bytes = co_await reading;
    } catch (...) {
        failed = true;
    }
    // self is tested first: m_generation is a member and may be gone after the wait.
    if (!self || generation != m_generation)
        co_return;
    if (failed) {
        setStatus(Status::Failed);
        co_return;
    }
    auto decoding = onPool<QImage>([bytes = std::move(bytes)] { return decodeProtectedImage(bytes); });
    QImage image = co_await decoding;
    if (!self || generation != m_generation)
        co_return;
    // The image is stored before the status, so a listener to changed finds both in step.
    m_image = std::move(image);
    setStatus(m_image.isNull() ? Status::Undecodable : Status::Shown);
    emit changed();
}

void PrestartProtectedImageState::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit changed();
}

} // namespace vantorel
