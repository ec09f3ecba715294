#pragma once

#include "e2e_walks/walk_book.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stdexcept>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;
class QWindow;

namespace vantorel::walks {

/// A step that did not do what its text promises; the message says what was missing.
class WalkFailure : public std::runtime_error
{
public:
    explicit WalkFailure(const QString& what)
        : std::runtime_error(what.toStdString())
    { }
};

/// Thrown by `WalkDriver::restartApp` and `WalkDriver::quitApp` to leave the step while the app quits.
struct WalkRestart
{ };

class WalkDriver;
using WalkStepRun = std::function<void(WalkDriver&)>;

/// The steps the driver knows, by "walk/step" or, for a step many walks share, by "step".
class WalkSteps
{
public:
    static WalkSteps& all();
    void add(const QString& key, WalkStepRun run);
    const WalkStepRun* find(const QString& walk, const QString& step) const;

private:
    QHash<QString, WalkStepRun> m_steps;
};

/// Registers steps from a source file's static initialiser.
struct WalkStepRegistration
{
    WalkStepRegistration(std::initializer_list<std::pair<const char*, WalkStepRun>> steps);
};

/// Drives one walk of the demo over the running app, as a person would: it finds what is on
/// screen in the windows' item trees, clicks and types through the windows, and waits on what
/// the screen shows. Each step must end within its time, show every name its text quotes and
/// print no warning; the driver says so on stdout, one line a step, for the test to read.
class WalkDriver : public QObject
{
public:
    struct Options
    {
        Walk walk;
        int fromStep = 0;
        bool resumed = false;
        QString stateFile;
        QString screenshotDir;
        QString downloadsDir;
        double timeScale = 1;
        QSize windowSize;
    };

    WalkDriver(QQmlApplicationEngine& engine, Options options);

    /// Warnings the process printed since the last step began (the host's message handler).
    static void noteWarning(const QString& message);

    // What is on screen.
    QQuickWindow* window() const;
    QList<QQuickWindow*> windows() const;
    /// The first item of any window named `name` (visible or not), or nullptr.
    QQuickItem* item(const QString& name) const;
    /// The first item shown on screen named `name`, or nullptr.
    QQuickItem* shown(const QString& name) const;
    /// Items shown on screen whose name begins with `prefix`, in tree order.
    QList<QQuickItem*> shownWithPrefix(const QString& prefix) const;
    /// Items named with `prefix` that are visible, on screen or scrolled out of it, in reading
    /// order (top to bottom, then left to right).
    QList<QQuickItem*> visibleWithPrefix(const QString& prefix) const;
    /// The first item shown on screen that reads `text` (its text, title or accessible name).
    QQuickItem* shownText(const QString& text) const;
    /// Every text shown on screen now.
    QStringList shownTexts() const;
    static bool isShown(const QQuickItem* item);
    /// What a person reads on the item: its text, else its title, else its accessible name.
    static QString readingOf(QQuickItem* item);
    /// The middle of the part of `item` that its clipping ancestors leave on screen.
    static QPointF visibleCentre(const QQuickItem* item);

    // Waiting: a wait that runs out fails the step with `what`.
    void waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs = 5000);
    QQuickItem* waitShown(const QString& name, int timeoutMs = 5000);
    QQuickItem* waitShownText(const QString& text, int timeoutMs = 5000);
    /// Waits for the item named `name` to be made and visible, and scrolls it into sight.
    QQuickItem* reveal(const QString& name, int timeoutMs = 5000);
    /// Waits for a large reply to arrive from the platform (a 92-day history): its time is told
    /// on its own line, not held to the step's limit, which is for the app's own answers.
    void waitForTransfer(const std::function<bool()>& condition, const QString& what, int timeoutMs);
    /// Runs the event loop for `ms` (for a drag that moves over time, not to wait for results).
    void pause(int ms);
    void waitForFrame();

    // Acting: the press reaches whatever is on top at the item's centre, as a person's does.
    void click(QQuickItem* item, const QString& what = {});
    /// As above, at `inside` in the item's own coordinates (a pin's tip, not its middle).
    void click(QQuickItem* item, QPointF inside, const QString& what);
    void click(const QString& name);
    void clickText(const QString& text);
    void clickAt(QQuickWindow* window, QPointF point);
    /// A double click at the middle of `item`, once it stands still (two clicks never make one:
    /// QtTest parts them by more than the double-click interval).
    void doubleClick(QQuickItem* item, const QString& what);
    void drag(QQuickItem* item, QPointF from, QPointF to, int steps = 12);
    void typeText(const QString& text);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /// Scrolls the nearest flickable holding `item` until the item is inside it.
    void scrollIntoView(QQuickItem* item);

    // The app's objects a person cannot see but a view binds to.
    QObject* bootState() const;
    static QObject* objectProperty(QObject* object, const char* name);
    /// The first object of that class below `root`, through object children and the item tree.
    static QObject* findByClass(QObject* root, const char* className);

    /// What a walk remembers across its steps and a restart.
    QJsonObject& memo() { return m_memo; }
    /// True in a step that goes on after the app was started again.
    bool resumed() const { return m_resumedStep; }
    /// Ends this run of the app as the user quits it; the walk goes on in a new run at this step.
    [[noreturn]] void restartApp();
    /// Ends the walk as the user quits the app: the step is judged as it stands, then the window
    /// closes; the test expects the process to end by itself, soon and with code 0.
    [[noreturn]] void quitApp();
    QString downloadsDir() const { return m_options.downloadsDir; }
    /// How much longer than on a developer's machine the app may take here (CI's shared cores).
    double timeScale() const { return m_options.timeScale; }
    void screenshot(const QString& name);
    /// Writes what is on screen (items, names, texts, places) beside the screenshots.
    void dumpScreen(const QString& name) const;
    /// Tells the reader of the output what happened, one line.
    static void say(const QString& line);

    [[noreturn]] void fail(const QString& what) const;

private:
    /// Every item of every window, in tree order.
    QList<QQuickItem*> allItems() const;
    void runNext();
    static void spin(int ms);
    void noteTexts();
    void press(QQuickItem* target, std::optional<QPointF> inside, const QString& what);
    bool sawText(const QString& name) const;
    void finishStep(const WalkStep& step, qint64 elapsed);
    void judgeStep(const WalkStep& step);
    void saveMemo() const;

    QQmlApplicationEngine& m_engine;
    Options m_options;
    int m_next = 0;
    bool m_resumedStep = false;
    QJsonObject m_memo;
    mutable QPointer<QObject> m_bootState;
    bool m_lastClickGone = false;
    QSet<QString> m_seenTexts;
    QElapsedTimer m_stepTime;
    // The step's time spent on the app's answers: waits for what it shows and its handling of presses.
    qint64 m_appWait = 0;
    // Above zero while the driver waits on its own account (scrolling, letting a view come to rest).
    int m_settling = 0;
    struct Settling {
        explicit Settling(int& depth) : m_depth(depth) { ++m_depth; }
        ~Settling() { --m_depth; }
        Settling(const Settling&) = delete;
        Settling& operator=(const Settling&) = delete;
        int& m_depth;
    };
};

} // namespace vantorel::walks
