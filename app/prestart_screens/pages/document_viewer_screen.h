#pragma once

#include "prestart/cache/cache_rows.h"
#include "prestart_screens/pages/prestart_pdf_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

namespace vantorel {

class DocumentCache;

/// The state of the page that shows one checklist document from the device's document cache,
/// downloading it first when the device does not hold it yet. Every opening has a generation;
/// the results of an older one, or of one that outlives the page, change nothing.
class DocumentViewerScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString context READ context CONSTANT)
    Q_PROPERTY(bool showsContext READ showsContext CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY failureChanged)
    Q_PROPERTY(vantorel::PrestartPdfController* controller READ controller NOTIFY controllerChanged)
    Q_PROPERTY(int generation READ generation NOTIFY generationChanged)

public:
    static constexpr const char* untitled = "Document";
    static constexpr const char* notDownloadedSentence =
        "This document has not been downloaded to your device yet, and it cannot be fetched right now. "
        "Connect to the internet once and it will be kept for offline use.";
    static constexpr const char* couldNotOpenSentence =
        "This document could not be opened. It will be downloaded again next time you have signal.";

    /// `cache` must outlive the state.
    DocumentViewerScreenState(CachedDocument document, DocumentCache& cache, QObject* parent = nullptr);
    ~DocumentViewerScreenState() override;

    const CachedDocument& document() const { return m_document; }
    /// The document's title, or "Document" without one.
    QString title() const;
    QString context() const { return m_document.context.value_or(QString()); }
    bool showsContext() const { return !context().trimmed().isEmpty(); }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString failure() const { return m_failure; }
    PrestartPdfController* controller() const { return m_controller; }
    int generation() const { return m_generation; }

    /// (Re)opens the document in a new generation; also "Try again".
    Q_INVOKABLE void open();
    /// The document view showed the document of `generation`.
    Q_INVOKABLE void viewLoaded(int generation);
    /// The document view could not show the document of `generation`: its file goes.
    Q_INVOKABLE void viewFailed(int generation);

    /// True while the state is in use and `generation` is the newest opening.
    bool isCurrent(int generation) const { return !m_disposed && generation == m_generation; }
    /// The page has gone: any opening still running changes nothing and closes what it opened.
    void dispose();

signals:
    void loadingChanged();
    void loadedChanged();
    void failureChanged();
    void controllerChanged();
    void generationChanged();

private:
    QCoro::Task<> runOpening(int generation);
    QCoro::Task<> fail(QString file, int generation);
    QCoro::Task<> failFromView(int generation);
    void dropController();
    void setLoading(bool loading);
    void setLoaded(bool loaded);
    void setFailure(const QString& failure);

    CachedDocument m_document;
    DocumentCache& m_cache;
    QPointer<PrestartPdfController> m_controller;
    QString m_failure;
    bool m_loading = true;
    bool m_loaded = false;
    bool m_disposed = false;
    int m_generation = 0;
};

} // namespace vantorel
