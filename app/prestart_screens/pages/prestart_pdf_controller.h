#pragma once

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>

class QPdfDocument;

namespace vantorel {

/// One opened PDF file, shared by the controller that shows it and the renders of its pages
/// that run on the pool. Safe to use from any thread; closing it makes every later render fail.
class PrestartPdfFile
{
public:
    /// Opens `path`, reads its page sizes and renders page 1 at its own size as a test; none
    /// when the file cannot be opened or that render fails. Does file work: call it on the pool.
    static std::shared_ptr<PrestartPdfFile> openTested(const QString& path);

    ~PrestartPdfFile();
    PrestartPdfFile(const PrestartPdfFile&) = delete;
    PrestartPdfFile& operator=(const PrestartPdfFile&) = delete;

    int pageCount() const { return static_cast<int>(m_pageSizes.size()); }
    /// The page's size in points (index from 0); empty outside the document.
    QSizeF pageSize(int page) const;
    /// The page (index from 0) rendered at `size` pixels; a null image when it cannot be
    /// rendered or the file is closed.
    QImage render(int page, QSize size) const;
    void close();

private:
    PrestartPdfFile() = default;

    mutable std::mutex m_lock;
    QPdfDocument* m_document = nullptr;
    QList<QSizeF> m_pageSizes;
};

/// What the document view shows of an opened PDF and how it pages: one page at a time, from
/// the first. Owned by the viewer's state, which disposes of it when it opens again or closes.
class PrestartPdfController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY currentPageChanged)
    Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY currentPageChanged)
    Q_PROPERTY(QString pageCounter READ pageCounter NOTIFY currentPageChanged)
    Q_PROPERTY(bool disposed READ isDisposed NOTIFY disposedChanged)

public:
    /// The largest side a page is ever rendered at, so a huge page cannot exhaust memory.
    static constexpr int maxRenderSide = 4096;

    explicit PrestartPdfController(std::shared_ptr<PrestartPdfFile> file, QObject* parent = nullptr);
    ~PrestartPdfController() override;

    int pageCount() const { return m_file ? m_file->pageCount() : 0; }
    /// The page shown, from 0.
    int currentPage() const { return m_currentPage; }
    /// Keeps to the document's pages.
    void setCurrentPage(int page);
    bool canGoBack() const { return m_currentPage > 0; }
    bool canGoForward() const { return m_currentPage + 1 < pageCount(); }
    /// "Page 2 of 5".
    QString pageCounter() const;
    bool isDisposed() const { return !m_file; }

    Q_INVOKABLE void previous() { setCurrentPage(m_currentPage - 1); }
    Q_INVOKABLE void next() { setCurrentPage(m_currentPage + 1); }
    /// The page's width over its height, 1 when unknown.
    Q_INVOKABLE double aspectOf(int page) const;

    /// Renders the page on the pool at the largest size that fits `box` (pixels) with the
    /// page's proportions; a null image when it fails or the controller is disposed.
    QFuture<QImage> renderPage(int page, QSize box) const;
    /// The pixel size that page `page` is rendered at within `box`.
    QSize fittedSize(int page, QSize box) const;

    /// Closes the document; renders still running give null images.
    void dispose();

signals:
    void currentPageChanged();
    void disposedChanged();

private:
    std::shared_ptr<PrestartPdfFile> m_file;
    int m_currentPage = 0;
};

} // namespace vantorel
