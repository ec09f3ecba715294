#pragma once

#include "kiosk/kiosk_session.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// What the signed-in bar shows of a kiosk session: whether anyone is signed in and who, read
/// again whenever the session changes; its lock signs the operator out at once. Without a
/// session of its own it follows the app's.
class KioskSignedInBarState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::KioskSession* session READ session WRITE setSession NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString lockText READ lockText CONSTANT)

public:
    explicit KioskSignedInBarState(QObject* parent = nullptr);

    /// The session shown; the app's when none was set.
    KioskSession* session() const;
    void setSession(KioskSession* session);

    bool shown() const;
    /// "Signed in: " and the operator's name; empty while nobody is signed in.
    QString label() const;
    QString lockText() const;

    Q_INVOKABLE void lock();

signals:
    void changed();

private:
    void follow(KioskSession* session);
    KioskSession* shownSession() const { return m_session ? m_session.data() : &KioskSession::current(); }

    QPointer<KioskSession> m_session;
    QMetaObject::Connection m_connection;
};

} // namespace vantorel
