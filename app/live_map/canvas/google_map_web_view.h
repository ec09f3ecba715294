#pragma once

#include "live_map/canvas/google_map_layer.h"

#include <QHash>
#include <QObject>

class QQuickWebEngineProfile;
class QWebEngineCertificateError;
class QWebEngineLoadingInfo;

namespace vantorel {

/// What the Google page may call: its readiness and its failure, nothing else.
class GoogleMapBridge : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void vantorelGoogleMapReady() { emit called(QString::fromLatin1(GoogleMapLayer::readyHandler)); }
    Q_INVOKABLE void vantorelGoogleMapFailure() { emit called(QString::fromLatin1(GoogleMapLayer::failureHandler)); }

signals:
    void called(const QString& name);
};

/// The Google page in a Qt WebEngine view on an off-the-record profile of its own: the page is
/// written as if it came from the platform, so it must reach none of the platform session's
/// cookies or storage, and it keeps none of its own.
class GoogleMapWebView : public GoogleMapPage
{
    Q_OBJECT

public:
    explicit GoogleMapWebView(QQuickItem& parent);
    ~GoogleMapWebView() override;

    void load(const QString& html, const QUrl& baseUrl) override;
    QCoro::Task<bool> evaluate(QString script) override;
    QQuickItem* item() const override { return m_item; }

    QQuickWebEngineProfile* profile() const { return m_profile; }

    // From the view's QML.
    Q_INVOKABLE void scriptFinished(int id, bool ok);

private slots:
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onCertificateError(const QWebEngineCertificateError& error);
    void onProcessEnded();

private:
    QQuickWebEngineProfile* m_profile = nullptr;
    QQuickItem* m_item = nullptr;
    GoogleMapBridge* m_bridge = nullptr;
    int m_nextScript = 0;
    QHash<int, std::function<void(bool)>> m_scripts;
};

} // namespace vantorel
