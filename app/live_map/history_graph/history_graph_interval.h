#pragma once

#include "live_map/history_graph/history_graph_window_controller.h"

#include <QObject>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vantorel {

namespace history_graph {

/// Local DD/MM/YYYY HH:MM:SS.
QString dateTimeText(HistoryTimeUs time, const QTimeZone& zone);
/// dateTimeText() and, with a sub-second part, "." and the microseconds without trailing zeros.
QString inputTime(HistoryTimeUs time, const QTimeZone& zone);
/// A typed local time ("1/2/2024 9:05", "01/02/2024 09:05:07.25"); none for another form or a
/// date or time that does not exist there (31/02, 24:00, a time skipped by daylight saving).
std::optional<HistoryTimeUs> parseInputTime(const QString& text, const QTimeZone& zone);

/// The window zoomed by `factor` (0.5 in, 2 out) about the cursor when it lies inside, else
/// about the centre; the controller still constrains it.
HistoryGraphWindow zoomed(const HistoryGraphWindowController& controller, double factor,
                          std::optional<HistoryTimeUs> cursor);
/// Half a window earlier (-1) or later (+1).
HistoryGraphWindow panned(const HistoryGraphWindowController& controller, int direction);

} // namespace history_graph

/// The "Set graph interval" dialog's form: the two typed bounds and the sentence under them.
class HistoryGraphIntervalDialogState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString loadedLine READ loadedLine CONSTANT)
    Q_PROPERTY(QString from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QString to READ to WRITE setTo NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    /// The visible window fills the fields; the loaded one limits what is accepted.
    HistoryGraphIntervalDialogState(HistoryGraphWindow initialWindow, HistoryGraphWindow loadedWindow,
                                    qint64 minimumSpan, QTimeZone zone = QTimeZone::systemTimeZone(),
                                    QObject* parent = nullptr);

    QString loadedLine() const;
    const QString& from() const { return m_from; }
    const QString& to() const { return m_to; }
    void setFrom(const QString& text);
    void setTo(const QString& text);
    const QString& error() const { return m_error; }

    /// Checks both fields; true when the dialog closes with result().
    Q_INVOKABLE bool apply();
    Q_INVOKABLE void cancel();
    const std::optional<HistoryGraphWindow>& result() const { return m_result; }

signals:
    void changed();
    void finished(bool applied);

private:
    HistoryGraphWindow m_loaded;
    qint64 m_minimumSpan;
    QTimeZone m_zone;
    QString m_from;
    QString m_to;
    QString m_error;
    std::optional<HistoryGraphWindow> m_result;
};

} // namespace vantorel
