#pragma once

#include "live_map/history/history_linked_state.h"
#include "live_map/history/history_trips_stops_content.h"
#include "live_map/history_replay/history_exports.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

namespace engine {
class BinaryMessenger;
}

/// The history screen's Export menu and its e-mail dialog: PDF, Excel, CSV records or an e-mailed
/// report of the loaded history. The choices are taken when an entry is picked; an export runs
/// under the screen's export generation, so a new load, the tab going inactive, an expired
/// sign-in or the screen closing drops its result without a message.
class HistoryExportMenu : public vantorel::HistoryLinkedState
{
    Q_OBJECT
    QML_ELEMENT
    /// The trips-and-stops view's content, whose report, switches and addresses an export from
    /// that view uses.
    Q_PROPERTY(vantorel::HistoryTripsStopsContent* tripsStops READ tripsStops WRITE setTripsStops NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
    Q_PROPERTY(bool emailOpen READ emailOpen NOTIFY changed)
    Q_PROPERTY(QString recipients READ recipients WRITE setRecipients NOTIFY changed)
    Q_PROPERTY(QString attachment READ attachment WRITE setAttachment NOTIFY changed)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY changed)

public:
    explicit HistoryExportMenu(QObject* parent = nullptr);
    ~HistoryExportMenu() override;

    HistoryTripsStopsContent* tripsStops() const { return m_tripsStops; }
    void setTripsStops(HistoryTripsStopsContent* content);
    /// The host's file channel; none: the process-wide one.
    void setMessenger(engine::BinaryMessenger* messenger) { m_messenger = messenger; }
    /// Where a file goes when the host has no save dialog; empty: the documents folder.
    void setDocumentsFolder(QString folder) { m_documents = std::move(folder); }

    /// Not loading, not exporting, and a history with a record or a stop.
    bool enabled() const;
    bool exporting() const;
    bool emailOpen() const { return m_email.has_value(); }
    QString recipients() const { return m_recipients; }
    void setRecipients(const QString& text);
    /// "pdf" or "excel".
    QString attachment() const;
    /// Anything but "excel" is "pdf".
    void setAttachment(const QString& format);
    /// "Send Excel" or "Send PDF".
    QString sendLabel() const;

    /// An entry of the menu: "pdf", "excel", "csv" or "email" (which opens the dialog).
    Q_INVOKABLE void exportAs(const QString& format);
    /// The dialog's send: nothing while the recipients are blank.
    Q_INVOKABLE void send();
    Q_INVOKABLE void cancelEmail();

    /// The request an export picked now would send (the e-mail's recipients aside).
    std::optional<HistoryExportRequest> gather(HistoryExportRequest::Format format) const;

private:
    QCoro::Task<> run(HistoryExportRequest request, quint64 loadGeneration);

    QPointer<HistoryTripsStopsContent> m_tripsStops;
    engine::BinaryMessenger* m_messenger = nullptr;
    QString m_documents;
    /// The e-mail dialog's pending export and the history it was picked on.
    struct Pending
    {
        HistoryExportRequest request;
        quint64 loadGeneration = 0;
    };
    std::optional<Pending> m_email;
    QString m_recipients;
    HistoryExportRequest::Format m_attachment = HistoryExportRequest::Format::pdf;
};

} // namespace vantorel
