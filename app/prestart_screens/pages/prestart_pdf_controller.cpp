/*
 * Opens and tests PDF files and renders their pages to images of limited size. Opening copies the
 * page sizes out, so they can be read without the lock; a mutex then keeps drawing and closing of
 * the one QPdfDocument apart. The controller keeps the current page in range and sends renders to
 * the pool, each with its own share of the file, so a render can outlive the controller that asked
 * for it.
 */
#include "prestart_screens/pages/prestart_pdf_controller.h"

#include "core/pool_task.h"

#include <QCoreApplication>
#include <QPdfDocument>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

// Only ever scales down. With a limit of 4096, 8192 x 2048 becomes 4096 x 1024, while 595 x 842
// stays as it is. A side that rounds to 0 is raised to 1, so a very thin page can still be drawn.
QSize prestartPdfBoundedSize(QSizeF wanted, int maxSide)
{
    if (wanted.width() <= 0 || wanted.height() <= 0)
        return {};
    const double scale = std::min(1.0, maxSide / std::max(wanted.width(), wanted.height()));
    return QSize(std::max(1, int(std::lround(wanted.width() * scale))),
                 std::max(1, int(std::lround(wanted.height() * scale))));
}

} // namespace

std::shared_ptr<PrestartPdfFile> PrestartPdfFile::openTested(const QString& path)
{
    std::shared_ptr<PrestartPdfFile> file(new PrestartPdfFile);
    file->m_document = new QPdfDocument;
    // A document without pages is refused too, which keeps first() below valid. On a failed return
    // the document still belongs to the thread that made it, so the destructor deletes it
    // directly.
    if (file->m_document->load(path) != QPdfDocument::Error::None || file->m_document->pageCount() < 1)
        return nullptr;
    for (int page = 0; page < file->m_document->pageCount(); ++page)
        file->m_pageSizes.append(file->m_document->pagePointSize(page));
    // The first page at its own size: a file that opens but cannot be drawn is no use either.
    const QSize own = prestartPdfBoundedSize(file->m_pageSizes.first(), PrestartPdfController::maxRenderSide);
    if (own.isEmpty() || file->m_document->render(0, own).isNull())
        return nullptr;
    // Used only under the lock, from any thread; it belongs to the UI thread so that it is
    // deleted there.
    if (QCoreApplication::instance())
        file->m_document->moveToThread(QCoreApplication::instance()->thread());
    return file;
}

// Needs no lock: the last share is gone, so no render can be running. The document is closed at
// once even when its deletion has to wait for its own thread.
PrestartPdfFile::~PrestartPdfFile()
{
    if (!m_document)
        return;
    m_document->close();
    if (QThread::currentThread() == m_document->thread())
        delete m_document;
    else
        m_document->deleteLater();
}

QSizeF PrestartPdfFile::pageSize(int page) const
{
    return page >= 0 && page < m_pageSizes.size() ? m_pageSizes.at(page) : QSizeF();
}

QImage PrestartPdfFile::render(int page, QSize size) const
{
    // A close() during a render waits here for the drawing to end; a render that gets the lock
    // after the close finds the status no longer Ready and gives a null image.
    const std::lock_guard<std::mutex> held(m_lock);
    if (!m_document || m_document->status() != QPdfDocument::Status::Ready || page < 0 || page >= pageCount() ||
        size.isEmpty())
        return {};
    QImage image = m_document->render(page, size);
    if (!image.isNull())
        image.setDevicePixelRatio(1);
    return image;
}

void PrestartPdfFile::close()
{
    const std::lock_guard<std::mutex> held(m_lock);
    if (m_document)
        m_document->close();
}

PrestartPdfController::PrestartPdfController(std::shared_ptr<PrestartPdfFile> file, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file))
{ }

PrestartPdfController::~PrestartPdfController()
{
    dispose();
}

void PrestartPdfController::setCurrentPage(int page)
{
    // The inner max keeps the upper bound at 0 without pages, as clamp needs low <= high. On the
    // last of 5 pages, next() asks for 5, gets 4 and emits nothing.
    const int kept = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (kept == m_currentPage)
        return;
    m_currentPage = kept;
    emit currentPageChanged();
}

QString PrestartPdfController::pageCounter() const
{
    // Without pages, or once disposed, this reads "Page 0 of 0".
    return QStringLiteral("Page %1 of %2").arg(pageCount() ? m_currentPage + 1 : 0).arg(pageCount());
}

double PrestartPdfController::aspectOf(int page) const
{
    const QSizeF size = m_file ? m_file->pageSize(page) : QSizeF();
    return size.width() > 0 && size.height() > 0 ? size.width() / size.height() : 1.0;
}

QSize PrestartPdfController::fittedSize(int page, QSize box) const
{
    const QSizeF size = m_file ? m_file->pageSize(page) : QSizeF();
    if (size.isEmpty() || box.isEmpty())
        return {};
    // Only the proportions of the size in points count, so a page may also grow to fill the box:
    // 595 x 842 in 800 x 600 gives 424 x 600.
    return prestartPdfBoundedSize(size.scaled(QSizeF(box), Qt::KeepAspectRatio), maxRenderSide);
}

QFuture<QImage> PrestartPdfController::renderPage(int page, QSize box) const
{
    const QSize size = fittedSize(page, box);
    // The task captures this share and not the controller, which may be gone by the time the pool
    // runs it.
    std::shared_ptr<PrestartPdfFile> file = m_file;
    return onPool<QImage>([file, page, size] { return file ? file->render(page, size) : QImage(); });
}

void PrestartPdfController::dispose()
{
    if (!m_file)
        return;
    // Letting go of the share is not enough, since running renders hold their own: the explicit
    // close is what makes later ones fail. A second call returns above, so the destructor can
    // follow an earlier dispose().
    m_file->close();
    m_file.reset();
    emit disposedChanged();
}

} // namespace vantorel
