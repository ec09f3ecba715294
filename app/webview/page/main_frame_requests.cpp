/*
 * Adds stored one-time headers to main-frame requests and reports the address and method of each
 * such request; a mutex guards the header map because storing and intercepting can happen on
 * different threads.
 */
#include "webview/page/main_frame_requests.h"

#include <QMetaObject>
#include <QMutexLocker>

namespace vantorel {

MainFrameRequests::MainFrameRequests(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{ }

void MainFrameRequests::addHeadersOnce(const QUrl& address, Headers headers)
{
    QMutexLocker lock(&m_mutex);
    // A second call for the same address before its request replaces the earlier headers.
    m_headers.insert(address, std::move(headers));
}

void MainFrameRequests::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (info.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return;
    const QUrl url = info.requestUrl();
    {
        // The lock ends with this block, before the signal, so a listener that runs directly can
        // call addHeadersOnce without deadlock.
        QMutexLocker lock(&m_mutex);
        if (const auto found = m_headers.find(url); found != m_headers.end()) {
            for (const auto& [name, value] : *found)
                info.setHttpHeader(name, value);
            m_headers.erase(found);
        }
    }
    const QString method = QString::fromLatin1(info.requestMethod()).toUpper();
    // The engine may call from another thread; listeners live on this object's thread.
    QMetaObject::invokeMethod(
        this, [this, url, method] { emit mainDocumentRequested(url, method); }, Qt::AutoConnection);
}

} // namespace vantorel
