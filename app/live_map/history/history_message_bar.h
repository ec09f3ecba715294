#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>

namespace vantorel {

class Clock;
class Timer;

/// The history screen's short messages, one bar at a time: each shows for the same time, and
/// messages that do not replace the one showing wait their turn.
class HistoryMessageBar : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds displayTime{4000};

    /// `clock` is not owned and must outlive the bar.
    HistoryMessageBar(Clock& clock, QObject* parent = nullptr);

    bool shown() const { return m_shown; }
    QString text() const { return m_text; }
    /// Messages waiting behind the one showing.
    const QList<QString>& waiting() const { return m_waiting; }

    /// Shows `text`: at once in place of the bar showing when `replacing`, else after the
    /// bars already shown or waiting.
    void show(const QString& text, bool replacing);
    /// The bar showing goes (its close button, or a replacement); the next waiting one shows.
    Q_INVOKABLE void dismiss();
    /// Everything goes, waiting messages too (the screen closed).
    void clear();

signals:
    void changed();

private:
    void showNow(const QString& text);

    Timer* m_timer = nullptr;
    bool m_shown = false;
    QString m_text;
    QList<QString> m_waiting;
};

} // namespace vantorel
