#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QQuickItem;
class QQuickWindow;

namespace vantorel {

class Clock;

/// Remembers when a person last pressed, touched or typed into one item of a window. The web
/// engine reports a page script's navigation like a followed link, so only this tells a
/// person's navigation from one a page started on its own.
class UserInputWatch : public QObject
{
    Q_OBJECT

public:
    /// How long after a person's input a navigation still counts as theirs (as long as the
    /// engine's own user activation lasts, so a busy machine does not lose a click).
    static constexpr std::chrono::milliseconds gestureWindow{5000};

    UserInputWatch(QQuickItem& item, Clock& clock, QObject* parent = nullptr);

    /// A person used the item within the gesture window and that use was not taken yet.
    bool recentlyUsed() const;
    /// Takes the last use: one press leaves the app at most once.
    void consume();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QQuickWindow* window);
    bool landsOnItem(QEvent* event) const;

    QPointer<QQuickItem> m_item;
    Clock& m_clock;
    QPointer<QQuickWindow> m_window;
    qint64 m_lastUseMs = 0;
    bool m_used = false;
};

} // namespace vantorel
