#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <utility>

namespace vantorel {

/// Watches the main-document requests of one web profile: the engine's navigation decision
/// does not carry the HTTP method, the requests do. It also adds the headers a page asked for
/// on its next main-document request to an address.
class MainFrameRequests : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    explicit MainFrameRequests(QObject* parent = nullptr);

    /// The next main-document request to `address` carries `headers`.
    void addHeadersOnce(const QUrl& address, Headers headers);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

signals:
    /// A main document was requested (also after each redirect), on the object's thread.
    void mainDocumentRequested(const QUrl& url, const QString& method);

private:
    QMutex m_mutex;
    QHash<QUrl, Headers> m_headers;
};

} // namespace vantorel
