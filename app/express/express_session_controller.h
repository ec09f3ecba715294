#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vantorel {

class HistoryToolbarController;
class NativeInboxController;
class PrestartHomeToolbarController;

/// What the express shell shares with the inbox, the pre-start home and the history screens:
/// their three controllers, made together and disposed together. The root keeps one for the
/// life of the process.
class ExpressSessionController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application root makes the express session")

public:
    explicit ExpressSessionController(QObject* parent = nullptr);
    ~ExpressSessionController() override;

    NativeInboxController& inbox() const { return *m_inbox; }
    PrestartHomeToolbarController& prestartToolbar() const { return *m_prestartToolbar; }
    HistoryToolbarController& historyToolbar() const { return *m_historyToolbar; }

    /// Disposes the inbox, pre-start and history controllers, in that order, then itself.
    void dispose();
    bool isDisposed() const { return m_disposed; }

signals:
    void changed();

private:
    std::unique_ptr<NativeInboxController> m_inbox;
    std::unique_ptr<PrestartHomeToolbarController> m_prestartToolbar;
    std::unique_ptr<HistoryToolbarController> m_historyToolbar;
    bool m_disposed = false;
};

} // namespace vantorel
