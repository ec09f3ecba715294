#pragma once

#include "live_map/history_data/asset_history_record.h"

#include <QList>
#include <QObject>

#include <optional>

namespace vantorel {

/// A graph window: from `start` to `end`, microseconds since the epoch (UTC), never reversed.
struct HistoryGraphWindow
{
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;

    qint64 span() const { return end - start; }
    bool operator==(const HistoryGraphWindow&) const = default;
};

/// The visible window of one history's usage graph, shared by its overview, plots, toolbar and
/// interval dialog: kept inside the loaded range and no shorter than a second, every commit an
/// undo step, and a preview while a gesture runs so that a drag leaves one step.
class HistoryGraphWindowController : public QObject
{
    Q_OBJECT

public:
    static constexpr int historyLimit = 100;
    static constexpr qint64 minimumSpan = 1000000;

    explicit HistoryGraphWindowController(HistoryGraphWindow fullWindow, QObject* parent = nullptr);

    const HistoryGraphWindow& fullWindow() const { return m_full; }
    /// The preview while one is shown, else the committed window.
    HistoryGraphWindow window() const;
    /// The full span when it is shorter than a second.
    qint64 minimumSpanMicroseconds() const;
    /// The window with its span clamped and slid inside the full window, width kept.
    HistoryGraphWindow constrained(HistoryGraphWindow window) const;

    void setWindow(HistoryGraphWindow window);
    /// During a gesture a window shown without a commit; outside one, setWindow().
    void previewWindow(HistoryGraphWindow window);
    void beginGesture();
    void commitGesture();
    void cancelGesture();
    /// Undo and redo.
    void back();
    void forward();
    /// The full range as a new step (so Undo returns to the zoom).
    void reset();

    bool isFullRange() const { return window() == m_full; }
    bool canGoBack() const { return m_index > 0; }
    bool canGoForward() const { return m_index + 1 < m_history.size(); }
    bool gestureActive() const { return m_gestureActive; }
    const QList<HistoryGraphWindow>& history() const { return m_history; }
    qsizetype index() const { return m_index; }

signals:
    void changed();

private:
    HistoryGraphWindow m_full;
    QList<HistoryGraphWindow> m_history;
    qsizetype m_index = 0;
    std::optional<HistoryGraphWindow> m_preview;
    bool m_gestureActive = false;
};

} // namespace vantorel
