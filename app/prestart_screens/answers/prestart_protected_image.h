#pragma once

#include "prestart_screens/answers/prestart_answers_screen.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>

#include <QCoro/QCoroTask>

namespace vantorel {

/// One photo or signature of a pre-start record, read through the page's media reader: the
/// read starts once the inputs are set and again whenever the path or the reader changes,
/// never for a redraw. A failed read offers its own retry; bytes that will not decode say so
/// and offer none.
class PrestartProtectedImageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY inputsChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY inputsChanged)
    Q_PROPERTY(vantorel::PrestartMediaReader* reader READ reader WRITE setReader NOTIFY inputsChanged)
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(QString unavailableText READ unavailableText NOTIFY inputsChanged)
    Q_PROPERTY(QString undecodableText READ undecodableText NOTIFY inputsChanged)
    Q_PROPERTY(QSize imageSize READ imageSize NOTIFY changed)

public:
    enum class Status {
        Loading,
        Shown,
        Undecodable,
        Failed
    };
    Q_ENUM(Status)

    static constexpr qreal imageHeight = 220;

    explicit PrestartProtectedImageState(QObject* parent = nullptr);
    ~PrestartProtectedImageState() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    PrestartMediaReader* reader() const { return m_reader; }
    void setReader(PrestartMediaReader* reader);

    Status status() const { return m_status; }
    QString unavailableText() const;
    QString undecodableText() const;
    /// The decoded picture, once shown.
    const QImage& image() const { return m_image; }
    QSize imageSize() const { return m_image.size(); }
    /// How many reads this image started, for tests of the once-per-path rule.
    int reads() const { return m_reads; }

    /// Starts the first read; later input changes read again by themselves.
    void start();
    void classBegin() override {}
    void componentComplete() override { start(); }

    /// A new read of the same path, after a failed one.
    Q_INVOKABLE void retry();

signals:
    void inputsChanged();
    void changed();

private:
    void inputChanged(bool readAgain);
    void read();
    QCoro::Task<> run(int generation);
    void setStatus(Status status);

    QString m_url;
    QString m_label;
    QPointer<PrestartMediaReader> m_reader;
    Status m_status = Status::Loading;
    QImage m_image;
    int m_generation = 0;
    int m_reads = 0;
    bool m_started = false;
};

} // namespace vantorel
