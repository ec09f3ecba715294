/*
 * Runs a walk's steps one after another inside the app's own event loop, finding Qt Quick items by
 * object name or text and pressing them with QTest events. runNext looks up the step's function
 * and runs it, and finishStep judges the step and queues the next; restartApp and quitApp leave a
 * step early by throwing WalkRestart. Waits, presses and step ends add the texts on screen to
 * m_seenTexts, warnings gather under a lock, and m_appWait sums the time charged to the app;
 * judgeStep reads all three. A failure travels as an exception up to runNext, which ends the
 * process with code 3. What must outlast a restart is kept in the state file.
 */
#include "e2e_walks/walk_driver.h"

#include "support/qml/text_runs.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace vantorel::walks {

namespace {

// Guards the list behind pendingWarnings(); noteWarning, runNext and judgeStep take it before they
// touch the list.
QMutex warningsLock;
// Set once the walk has quit the app: no step is left to fail, so a warning is told at once.
std::atomic<bool> quitting{false};
QStringList& pendingWarnings()
{
    static QStringList warnings;
    return warnings;
}

// Parents come before their children, so a search for the first match meets an outer item before
// the parts inside it.
void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

// A property that is missing or holds something other than a string reads as empty, which callers
// treat as no text.
QString textOf(QQuickItem* item, const char* property)
{
    const QVariant value = item->property(property);
    return value.typeId() == QMetaType::QString ? testing::readableText(value.toString()) : QString();
}

QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

// Built on the first call, so a registration made during static initialisation finds it ready
// whatever order the files are initialised in.
WalkSteps& WalkSteps::all()
{
    static WalkSteps steps;
    return steps;
}

void WalkSteps::add(const QString& key, WalkStepRun run)
{
    // Inserting would silently replace the earlier function, so a repeated key stops the program
    // instead.
    if (m_steps.contains(key))
        qFatal("two walk steps are registered as %s", qPrintable(key));
    m_steps.insert(key, std::move(run));
}

// A step written for one walk wins over a shared one: for walk "fleet" and step "sign-in" it tries
// "fleet/sign-in", then "sign-in". The pointer leads into m_steps, so don't keep it across a later
// add.
const WalkStepRun* WalkSteps::find(const QString& walk, const QString& step) const
{
    auto it = m_steps.constFind(walk + u'/' + step);
    if (it == m_steps.constEnd())
        it = m_steps.constFind(step);
    return it == m_steps.constEnd() ? nullptr : &it.value();
}

WalkStepRegistration::WalkStepRegistration(std::initializer_list<std::pair<const char*, WalkStepRun>> steps)
{
    for (const auto& [key, run] : steps)
        WalkSteps::all().add(QString::fromLatin1(key), run);
}

// m_next is read from m_options, not from the moved-from argument, so m_options has to be declared
// before it. Being a child of the engine, the driver is deleted with it.
WalkDriver::WalkDriver(QQmlApplicationEngine& engine, Options options)
    : QObject(&engine)
    , m_engine(engine)
    , m_options(std::move(options))
    , m_next(m_options.fromStep)
    , m_resumedStep(m_options.resumed)
{
    // With no state file, or one that is not a JSON object, the walk starts with an empty memo.
    QFile state(m_options.stateFile);
    if (state.open(QIODevice::ReadOnly))
        m_memo = QJsonDocument::fromJson(state.readAll()).object();
    // Qt normally turns accessibility on only when an assistive tool asks for it; accessibleName
    // reads its labels through it.
    QAccessible::setActive(true);
    // The first step waits for the event loop to run: QCoreApplication::exit, which runNext calls
    // at the end or on a failure, has no effect before that.
    QTimer::singleShot(0, this, [this] {
        if (QQuickWindow* main = window(); main && m_options.windowSize.isValid())
            main->resize(m_options.windowSize);
        runNext();
    });
}

void WalkDriver::noteWarning(const QString& message)
{
    if (quitting.load()) {
        say(QStringLiteral("FAIL quit: a warning was printed while the app quit: ") + message);
        return;
    }
    // A warning during a step is only stored; the step fails on it when judgeStep runs, not at the
    // moment it is printed.
    const QMutexLocker lock(&warningsLock);
    pendingWarnings().append(message);
}

void WalkDriver::say(const QString& line)
{
    std::fprintf(stdout, "[walk] %s\n", qPrintable(line));
    // Output to a pipe is buffered, so without the flush a reader would see lines late, and lose
    // them if the process died.
    std::fflush(stdout);
}

// Callers count on this not returning: press, for one, uses its target right after the null check
// that calls it.
void WalkDriver::fail(const QString& what) const
{
    throw WalkFailure(what);
}

void WalkDriver::runNext()
{
    if (m_next >= m_options.walk.steps.size()) {
        say(QStringLiteral("done"));
        QCoreApplication::exit(0);
        return;
    }
    const WalkStep& step = m_options.walk.steps.at(m_next);
    const WalkStepRun* run = WalkSteps::all().find(m_options.walk.key, step.key);
    if (!run) {
        say(QStringLiteral("FAIL %1: the driver has no such step").arg(step.key));
        QCoreApplication::exit(3);
        return;
    }
    {
        // Warnings printed before the step began, during start-up for instance, are dropped, so
        // that a step answers only for its own.
        const QMutexLocker lock(&warningsLock);
        pendingWarnings().clear();
    }
    m_seenTexts.clear();
    m_stepTime.start();
    m_appWait = 0;
    try {
        (*run)(*this);
        // Catches what the step's last action brought up, even if the step ended without another
        // wait.
        noteTexts();
        // Called inside the try, because judgeStep reports a bad step by throwing and the handlers
        // below must catch that too.
        finishStep(step, m_stepTime.elapsed());
    } catch (const WalkRestart&) {
        // The window is closing; the app quits from there and the walk goes on in the next run.
        return;
    } catch (const WalkFailure& failure) {
        // The screenshot goes first since it creates the directory, which dumpScreen does not.
        // Exceptions of other kinds get the FAIL line alone.
        screenshot(m_options.walk.key + u'-' + step.key + QStringLiteral("-failed"));
        dumpScreen(m_options.walk.key + u'-' + step.key + QStringLiteral("-failed"));
        say(QStringLiteral("FAIL %1: %2").arg(step.key, QString::fromStdString(failure.what())));
        QCoreApplication::exit(3);
        return;
    } catch (const std::exception& error) {
        say(QStringLiteral("FAIL %1: %2").arg(step.key, QString::fromStdString(error.what())));
        QCoreApplication::exit(3);
        return;
    }
}

// Judging comes first: if it throws, m_next and the saved memo stay as they were and no "passed"
// line is printed.
void WalkDriver::finishStep(const WalkStep& step, qint64 elapsed)
{
    judgeStep(step);
    screenshot(m_options.walk.key + u'-' + step.key);
    say(QStringLiteral("step %1 passed in %2 ms, %3 ms of it waiting for the app").arg(step.key).arg(elapsed).arg(m_appWait));
    ++m_next;
    // Only the first step of a run can be a resumed one.
    m_resumedStep = false;
    saveMemo();
    // Queued rather than called, so the stack does not grow with the number of steps and the app
    // handles its events in between.
    QTimer::singleShot(0, this, [this] { runNext(); });
}

// The checks run in the order names, warnings, time, and the first to fail throws; a step that
// lacks a name does not report its warnings.
void WalkDriver::judgeStep(const WalkStep& step)
{
    QStringList missing;
    for (const QString& name : step.names)
        if (!sawText(name))
            missing << name;
    if (!missing.isEmpty())
        fail(QStringLiteral("the step names \"%1\", which the app never showed").arg(missing.join(QStringLiteral("\", \""))));
    QStringList warnings;
    {
        const QMutexLocker lock(&warningsLock);
        // Takes the list and leaves an empty one in a single move, so the lock is not held while
        // the message is put together.
        warnings = std::exchange(pendingWarnings(), {});
    }
    if (!warnings.isEmpty())
        fail(QStringLiteral("warnings were printed:\n  ") + warnings.join(QStringLiteral("\n  ")));
    // A printed step holds several presses; what is limited is how long the app keeps the person
    // waiting in it, not the driver's own looking and scrolling.
    const qint64 limit = qint64(5000 * m_options.timeScale);
    // With a timeScale of 2 the limit is 10000 ms: a wait of 10000 passes and 10001 fails.
    if (m_appWait > limit)
        fail(QStringLiteral("the app kept the person waiting %1 ms in the step (at most %2)").arg(m_appWait).arg(limit));
}

// The name is escaped, so a dot or bracket in it stands for itself. "Stop" is found in "Stop 3"
// but not in "Stopped".
bool WalkDriver::sawText(const QString& name) const
{
    if (m_seenTexts.contains(name))
        return true;
    // A status or a label inside a longer line ("Moving · 2 min ago") counts, a longer word does not.
    const QRegularExpression within(QStringLiteral("(^|\\W)") + QRegularExpression::escape(name) + QStringLiteral("($|\\W)"));
    for (const QString& seen : m_seenTexts)
        if (seen.contains(within))
            return true;
    return false;
}

// m_next is not advanced and the step is not judged here: the step named in the "restart at" line
// is still unfinished.
void WalkDriver::restartApp()
{
    noteTexts();
    screenshot(m_options.walk.key + u'-' + m_options.walk.steps.at(m_next).key + QStringLiteral("-quit"));
    saveMemo();
    say(QStringLiteral("restart at %1 after %2 ms").arg(m_options.walk.steps.at(m_next).key).arg(m_stepTime.elapsed()));
    // What the window manager does when the user closes the window; the app quits from there.
    if (QQuickWindow* main = window())
        main->close();
    // Unwinds the step's function, so none of its later lines run against a closing window.
    throw WalkRestart();
}

void WalkDriver::quitApp()
{
    const WalkStep& step = m_options.walk.steps.at(m_next);
    // With four steps, only the one at index 3 may quit the app.
    if (m_next + 1 != m_options.walk.steps.size())
        fail(QStringLiteral("the app is quit before the walk's last step"));
    noteTexts();
    // The exception thrown below bypasses finishStep, so the judging, the picture and the "passed"
    // line happen here, while the window is still open.
    judgeStep(step);
    screenshot(m_options.walk.key + u'-' + step.key);
    say(QStringLiteral("step %1 passed in %2 ms, %3 ms of it waiting for the app").arg(step.key).arg(m_stepTime.elapsed()).arg(m_appWait));
    // From here the process only has to end; a warning on the way out is still the walk's fault.
    quitting.store(true);
    say(QStringLiteral("quit at %1").arg(step.key));
    if (QQuickWindow* main = window())
        main->close();
    throw WalkRestart();
}

void WalkDriver::saveMemo() const
{
    QFile state(m_options.stateFile);
    if (state.open(QIODevice::WriteOnly | QIODevice::Truncate))
        state.write(QJsonDocument(m_memo).toJson());
}

// Null while the engine has no root object, or when its first one is not a window; callers have to
// check.
QQuickWindow* WalkDriver::window() const
{
    const QList<QObject*> roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

// The main window comes first and is listed even when hidden, others only while visible. Searches
// by name therefore meet the main window's items before a dialog's.
QList<QQuickWindow*> WalkDriver::windows() const
{
    QList<QQuickWindow*> out;
    if (QQuickWindow* main = window())
        out.append(main);
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick != window() && quick->isVisible())
            out.append(quick);
    return out;
}

namespace {

// The part of `item` inside its window that no clipping ancestor (a list, a scrolled page) cuts
// away, in the window's coordinates.
QRectF seenOnScreen(const QQuickItem* item)
{
    QRectF seen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // A row at y 580 and 60 high in a window 600 high keeps a strip 20 high.
    seen &= QRectF(QPointF(0, 0), item->window()->size());
    for (const QQuickItem* at = item->parentItem(); at && !seen.isEmpty(); at = at->parentItem())
        if (at->clip())
            seen &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    return seen;
}

} // namespace

// Asks whether some part could be seen, not whether another item covers it.
bool WalkDriver::isShown(const QQuickItem* item)
{
    if (!item || !item->isVisible() || !item->window() || item->width() <= 0 || item->height() <= 0)
        return false;
    // Opacities multiply up the tree: an item at 0.2 inside a parent at 0.2 comes to 0.04 and
    // counts as hidden.
    qreal opacity = 1;
    for (const QQuickItem* at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    if (opacity < 0.05)
        return false;
    return !seenOnScreen(item).isEmpty();
}

QString WalkDriver::readingOf(QQuickItem* item)
{
    if (!item)
        return {};
    for (const QString& reading : {textOf(item, "text"), textOf(item, "title"), accessibleName(item)})
        if (!reading.isEmpty())
            return reading;
    return {};
}

// Collected anew on each call. The pointers are plain ones, and a turn of the event loop may
// destroy what they lead to, so code that waits in between holds a QPointer.
QList<QQuickItem*> WalkDriver::allItems() const
{
    QList<QQuickItem*> all;
    for (QQuickWindow* w : windows())
        collect(w->contentItem(), all);
    return all;
}

// Finds hidden items too. click(name) uses it to learn whether a row that went away has a
// successor.
QQuickItem* WalkDriver::item(const QString& name) const
{
    const QList<QQuickItem*> all = allItems();
    const auto found = std::find_if(all.begin(), all.end(), [&](QQuickItem* i) { return i->objectName() == name; });
    return found == all.end() ? nullptr : *found;
}

// Where several items share the name, hidden ones are passed over and the first shown one in tree
// order is given.
QQuickItem* WalkDriver::shown(const QString& name) const
{
    const QList<QQuickItem*> all = allItems();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [&](QQuickItem* i) { return i->objectName() == name && isShown(i); });
    return found == all.end() ? nullptr : *found;
}

QList<QQuickItem*> WalkDriver::shownWithPrefix(const QString& prefix) const
{
    QList<QQuickItem*> out;
    for (QQuickItem* i : allItems())
        if (i->objectName().startsWith(prefix) && isShown(i))
            out.append(i);
    return out;
}

// Unlike shownWithPrefix this keeps items scrolled out of sight, which is what lets reveal find
// them and scroll there.
QList<QQuickItem*> WalkDriver::visibleWithPrefix(const QString& prefix) const
{
    QList<QQuickItem*> out;
    for (QQuickItem* i : allItems())
        if (i->objectName().startsWith(prefix) && i->isVisible() && i->width() > 0 && i->height() > 0)
            out.append(i);
    std::stable_sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene(QPointF(0, 0));
        const QPointF pb = b->mapToScene(QPointF(0, 0));
        // Reading order: top to bottom, then left to right. Rounding keeps a row together: tops at
        // 100.2 and 100.4 both count as 100, so x decides.
        return std::pair(qRound(pa.y()), qRound(pa.x())) < std::pair(qRound(pb.y()), qRound(pb.x()));
    });
    return out;
}

// The whole text must match. A button whose accessible name equals its label's text is found
// before the label, as parents come first.
QQuickItem* WalkDriver::shownText(const QString& text) const
{
    for (QQuickItem* i : allItems())
        if (isShown(i) && (textOf(i, "text") == text || textOf(i, "title") == text || accessibleName(i) == text))
            return i;
    return nullptr;
}

QStringList WalkDriver::shownTexts() const
{
    QStringList out;
    for (QQuickItem* i : allItems()) {
        if (!isShown(i))
            continue;
        for (const QString& t : {textOf(i, "text"), textOf(i, "title"), accessibleName(i)})
            if (!t.isEmpty())
                out.append(t);
    }
    return out;
}

// Texts only add up until runNext clears them for the next step, so something shown briefly counts
// if a wait or press happened to note it.
void WalkDriver::noteTexts()
{
    QElapsedTimer t0; t0.start();
    const QStringList texts = shownTexts();
    for (const QString& t : texts)
        m_seenTexts.insert(t);
    if (qEnvironmentVariableIsSet("VANTOREL_WALK_TRACE"))
        say(QStringLiteral("  noted %1 texts in %2 ms").arg(texts.size()).arg(t0.elapsed()));
}

void WalkDriver::waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = qint64(timeoutMs * m_options.timeScale);
    // The condition is tested before the clock, so one that already holds passes without a turn of
    // the event loop, and a slow turn is followed by another test before the wait gives up.
    while (!condition()) {
        if (waited.elapsed() > limit)
            fail(QStringLiteral("%1 (waited %2 ms)").arg(what).arg(waited.elapsed()));
        QElapsedTimer turn;
        turn.start();
        spin(10);
        if (qEnvironmentVariableIsSet("VANTOREL_WALK_TRACE") && turn.elapsed() > 200)
            say(QStringLiteral("  the event loop was away %1 ms while waiting: %2").arg(turn.elapsed()).arg(what));
    }
    // Waits made while m_settling is not zero are the driver's own and stay out of the limit in
    // judgeStep. The sum is taken before noteTexts, so reading the screen is not charged either.
    if (m_settling == 0)
        m_appWait += waited.elapsed();
    if (qEnvironmentVariableIsSet("VANTOREL_WALK_TRACE"))
        say(QStringLiteral("  waited %1 ms: %2").arg(waited.elapsed()).arg(what));
    noteTexts();
}

void WalkDriver::waitForTransfer(const std::function<bool()>& condition, const QString& what, int timeoutMs)
{
    QElapsedTimer took;
    took.start();
    {
        // Keeps the platform's reply time off the app's account; it is printed below instead.
        const Settling transfer(m_settling);
        waitFor(condition, what, timeoutMs);
    }
    say(QStringLiteral("  the platform's reply took %1 ms to arrive and show").arg(took.elapsed()));
}

QQuickItem* WalkDriver::waitShown(const QString& name, int timeoutMs)
{
    QQuickItem* found = nullptr;
    // Assigned inside the condition, so the item returned is the one the successful test saw, with
    // no event loop turn since.
    waitFor([&] { return (found = shown(name)) != nullptr; }, QStringLiteral("nothing named %1 on screen").arg(name),
            timeoutMs);
    return found;
}

QQuickItem* WalkDriver::waitShownText(const QString& text, int timeoutMs)
{
    QQuickItem* found = nullptr;
    waitFor([&] { return (found = shownText(text)) != nullptr; }, QStringLiteral("\"%1\" is not on screen").arg(text),
            timeoutMs);
    return found;
}

void WalkDriver::pause(int ms)
{
    spin(ms);
}

void WalkDriver::spin(int ms)
{
    // The loop blocks in the system's wait, so the app and the web engine go on at full speed.
    QEventLoop loop;
    // Tied to the loop object, so the timer cannot outlive it. App handlers run during this loop,
    // and items may have been remade when it returns.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void WalkDriver::waitForFrame()
{
    QQuickWindow* main = window();
    if (!main)
        return;
    bool swapped = false;
    const auto connection = QObject::connect(main, &QQuickWindow::frameSwapped, main, [&swapped] { swapped = true; },
                                             Qt::DirectConnection);
    // A window with nothing to change may draw no frame, so one is asked for, and only after the
    // connection is made so that it cannot be missed.
    main->update();
    waitFor([&] { return swapped; }, QStringLiteral("the window drew no frame"));
    QObject::disconnect(connection);
}

void WalkDriver::scrollIntoView(QQuickItem* target)
{
    // Goes from the innermost flickable outwards and measures the target again at each, because
    // scrolling an inner view moves the target within the outer ones.
    for (QQuickItem* at = target->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable"))
            continue;
        const QRectF box = target->mapRectToItem(at, QRectF(0, 0, target->width(), target->height()));
        const bool vertical = box.top() < 0 || box.bottom() > at->height();
        const bool horizontal = box.left() < 0 || box.right() > at->width();
        // Only as far as a person's flick could take it: within the content, along a way it moves.
        const auto within = [at](const char* origin, const char* extent, qreal size, qreal wanted) {
            const qreal from = at->property(origin).toReal();
            // Content 1000 high in a view 400 high, with its origin at 0, allows positions 0 to
            // 600. Shorter content leaves only the origin, and the max keeps the clamp's bounds in
            // order.
            const qreal to = from + std::max<qreal>(0, at->property(extent).toReal() - size);
            return std::clamp(wanted, from, to);
        };
        if (vertical) {
            // In a view 400 high, a target from 420 to 460 gives a shift of 460 - 400 + 8 = 68,
            // which puts its lower edge at 392, 8 pixels inside.
            const qreal y = at->property("contentY").toReal();
            // What is taller than the view shows from its top, as a person scrolls to its start.
            const qreal shift = box.top() < 0 || box.height() > at->height() ? box.top() - 8
                                                                              : box.bottom() - at->height() + 8;
            at->setProperty("contentY", within("originY", "contentHeight", at->height(), y + shift));
        }
        if (horizontal) {
            const qreal x = at->property("contentX").toReal();
            const qreal shift = box.left() < 0 || box.width() > at->width() ? box.left() - 8
                                                                             : box.right() - at->width() + 8;
            at->setProperty("contentX", within("originX", "contentWidth", at->width(), x + shift));
        }
        // Lets the view act on its new position before the next one out is measured.
        if (vertical || horizontal)
            QCoreApplication::processEvents();
    }
}

void WalkDriver::click(QQuickItem* target, const QString& what)
{
    press(target, std::nullopt, what);
}

void WalkDriver::click(QQuickItem* target, QPointF inside, const QString& what)
{
    press(target, inside, what);
}

// A press goes through stages: scroll there, wait until the item is enabled, until the views
// around it stop and until its own place holds, then check that it still exists and is shown.
// `inside` is a point in the item's own coordinates; without it the middle of the unclipped part
// is pressed.
void WalkDriver::press(QQuickItem* target, std::optional<QPointF> inside, const QString& what)
{
    if (!target)
        fail(QStringLiteral("nothing to press for %1").arg(what));
    scrollIntoView(target);
    // The waits below run the event loop, which may destroy the target. Each ends as soon as the
    // guard is empty, and the case is reported once, after them.
    const QPointer<QQuickItem> guard(target);
    // A greyed-out control takes no press; a person waits for it to light up.
    waitFor([&] { return !guard || target->isEnabled(); },
            QStringLiteral("%1 stays disabled").arg(what.isEmpty() ? target->objectName() : what));
    // Starts after the wait for the control to be enabled: that time is the app's and is charged,
    // while coming to rest is not.
    const Settling settling(m_settling);
    // A press on a list that is still moving only stops it, as a person's does: wait for it.
    waitFor([&] {
        if (!guard)
            return true;
        for (QQuickItem* at = target->parentItem(); at; at = at->parentItem())
            if (at->inherits("QQuickFlickable") && at->property("moving").toBool())
                return false;
        return true;
    }, QStringLiteral("the view around %1 did not come to rest").arg(what.isEmpty() ? target->objectName() : what));
    // Nor does a person press what is still sliding into place: its place holds for a moment.
    QRectF last;
    int still = 0;
    waitFor([&] {
        if (!guard)
            return true;
        const QRectF now = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        // Three unchanged readings in a row are needed, each after a spin of about 10 ms, so the
        // place must hold for some 30 ms; any movement starts the count again.
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 3;
    }, QStringLiteral("%1 did not come to rest").arg(what.isEmpty() ? target->objectName() : what));
    // Set before the throw, as click(name) reads it to tell a vanished item, worth another try,
    // from other failures.
    m_lastClickGone = !guard;
    if (!guard)
        fail(QStringLiteral("%1 went away before it was pressed").arg(what));
    // Checked after the rest, since the item may have settled outside the view or faded out.
    if (!isShown(target))
        fail(QStringLiteral("%1 is not on screen to press").arg(what.isEmpty() ? target->objectName() : what));
    // Noted before the press, which may take these texts off the screen.
    noteTexts();
    clickAt(target->window(), inside ? target->mapToScene(*inside) : visibleCentre(target));
}

// Aims at the part a person can reach: a row 100 high with its lower 60 cut off by a list is
// pressed 20 below its top.
QPointF WalkDriver::visibleCentre(const QQuickItem* item)
{
    QRectF onScreen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* at = item->parentItem(); at; at = at->parentItem())
        if (at->clip())
            onScreen &= at->mapRectToScene(QRectF(0, 0, at->width(), at->height()));
    return onScreen.center();
}

namespace {

// The deepest visible item under `point`, roughly as the window delivers a press: later and
// higher children first.
QQuickItem* itemUnder(QQuickItem* item, QPointF point)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    QList<QQuickItem*> children = item->childItems();
    // Walked backwards, this gives the highest z first and, among equals, the later child, which
    // is drawn on top.
    std::stable_sort(children.begin(), children.end(), [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (QQuickItem* found = itemUnder(*it, point))
            return found;
    // Children are tried before the item's own bounds, so one that reaches outside its parent is
    // still found. Items that take no mouse button and have no name are passed over.
    const QPointF local = item->mapFromScene(point);
    return item->contains(local) && (item->acceptedMouseButtons() || !item->objectName().isEmpty()) ? item : nullptr;
}

QString describe(QQuickItem* item)
{
    QStringList path;
    for (QQuickItem* at = item; at && path.size() < 4; at = at->parentItem())
        path << QString::fromLatin1(at->metaObject()->className()) + (at->objectName().isEmpty() ? QString() : u'#' + at->objectName());
    return path.join(QStringLiteral(" < "));
}

} // namespace

void WalkDriver::clickAt(QQuickWindow* w, QPointF point)
{
    // Looked up before the press, which may change what lies there.
    if (qEnvironmentVariableIsSet("VANTOREL_WALK_TRACE"))
        if (QQuickItem* under = itemUnder(w->contentItem(), point))
            say(QStringLiteral("  pressing on %1").arg(describe(under)));
    QElapsedTimer took;
    took.start();
    const QPoint at = point.toPoint();
    // The pointer arrives first, so hover handling sees it as with a real mouse.
    QTest::mouseMove(w, at);
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at, 30);
    QCoreApplication::processEvents();
    // What the app's handlers take during the press is charged to it, the 30 ms hold included. It
    // is added directly, because press has its Settling alive here and a waitFor would not count.
    m_appWait += took.elapsed();
    if (qEnvironmentVariableIsSet("VANTOREL_WALK_TRACE"))
        say(QStringLiteral("  a click at %1,%2 took %3 ms").arg(at.x()).arg(at.y()).arg(took.elapsed()));
}

void WalkDriver::doubleClick(QQuickItem* item, const QString& what)
{
    // Pressed once first, so that the item has come to rest and is on top where it is pressed.
    click(item, what);
    QQuickWindow* w = item->window();
    // Worked out again, because the single press may have moved the item.
    const QPoint at = visibleCentre(item).toPoint();
    QTest::mouseDClick(w, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
}

namespace {

// Whether enough of `target` is in sight to press: all of it, or of a larger item at least a
// finger's breadth each way; a sliver at a list's edge is not what a person presses.
bool enoughInSight(const QQuickItem* target)
{
    const QRectF full = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
    const QRectF seen = seenOnScreen(target);
    constexpr qreal finger = 40;
    // A row 24 high must show at least 23.5 of it, a card 200 high at least 39.5; the half pixel
    // absorbs fractions from scaling and scrolling.
    return seen.height() >= std::min(full.height(), finger) - 0.5 && seen.width() >= std::min(full.width(), finger) - 0.5;
}

} // namespace

QQuickItem* WalkDriver::reveal(const QString& name, int timeoutMs)
{
    // What a list or a row of pills holds out of sight is scrolled to, as a person scrolls.
    QQuickItem* target = nullptr;
    waitFor([&] {
        // The prefix search also brings longer names, so only an exact one is taken; of several
        // items with that name, the last in reading order is used.
        const QList<QQuickItem*> found = visibleWithPrefix(name);
        for (QQuickItem* candidate : found)
            if (candidate->objectName() == name)
                target = candidate;
        return target != nullptr;
    }, QStringLiteral("nothing named %1 on screen").arg(name), timeoutMs);
    const QPointer<QQuickItem> guard(target);
    // Finding the item above counts as the app's time, scrolling to it does not.
    const Settling settling(m_settling);
    // A list settles after a scroll (it may pull back into its bounds) and learns its length as
    // it makes rows: scroll until the item stays in sight.
    waitFor([&] {
        if (!guard)
            return true;
        scrollIntoView(target);
        spin(30);
        // The guard is asked again because spin may have destroyed the target since the test
        // above.
        return guard && isShown(target) && enoughInSight(target);
    }, QStringLiteral("%1 does not scroll into sight").arg(name));
    if (!guard) {
        // Same signal as in press, so click(name) tries again when the item was remade during the
        // scroll.
        m_lastClickGone = true;
        fail(QStringLiteral("%1 went away while it was scrolled to").arg(name));
    }
    return target;
}

void WalkDriver::click(const QString& name)
{
    // A list that lays its rows out again may make the row anew while the press waits: the
    // person presses the new one.
    for (int attempt = 0;; ++attempt) {
        // Cleared on each attempt, since reveal can fail before press has set it and an old value
        // would allow a wrong retry.
        m_lastClickGone = false;
        try {
            click(reveal(name), name);
            return;
        } catch (const WalkFailure&) {
            // Tries again only if the item was destroyed and another of that name exists, up to
            // four attempts in all. One that is still there but disabled or off screen fails at
            // once.
            if (attempt >= 3 || item(name) == nullptr || m_lastClickGone == false)
                throw;
        }
    }
}

void WalkDriver::clickText(const QString& text)
{
    click(waitShownText(text), QLatin1Char('"') + text + QLatin1Char('"'));
}

void WalkDriver::drag(QQuickItem* target, QPointF from, QPointF to, int steps)
{
    QQuickWindow* w = target->window();
    // Both ends become window positions before the press, because the target may move along with
    // the drag.
    const QPoint start = target->mapToScene(from).toPoint();
    const QPoint end = target->mapToScene(to).toPoint();
    QTest::mouseMove(w, start);
    QTest::mousePress(w, Qt::LeftButton, {}, start);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last move land exactly on `end`: over 100 pixels
        // in 10 steps the pointer stops at 10, 20 and so on to 100. The moves in between are what
        // lets a view recognise a drag rather than a jump.
        QTest::mouseMove(w, start + (end - start) * i / steps, 16);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, end, 16);
    QCoreApplication::processEvents();
}

void WalkDriver::typeText(const QString& text)
{
    // Keys go where a person's would, to the window with the focus, which may be a dialog; the
    // main window is used when none has it.
    QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window();
    for (const QChar c : text)
        QTest::keyClick(target, c.toLatin1());
    QCoreApplication::processEvents();
}

void WalkDriver::key(int which, Qt::KeyboardModifiers modifiers)
{
    QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : window();
    QTest::keyClick(target, Qt::Key(which), modifiers);
    QCoreApplication::processEvents();
}

// Null when the object is null, the property does not exist or it holds no QObject.
QObject* WalkDriver::objectProperty(QObject* object, const char* name)
{
    return object ? object->property(name).value<QObject*>() : nullptr;
}

// Compares the full class name, namespace included, and does not accept derived classes. Item
// children whose QObject parent is `root` are left out of the second pass, as the first has
// already searched them.
QObject* WalkDriver::findByClass(QObject* root, const char* className)
{
    if (!root)
        return nullptr;
    if (qstrcmp(root->metaObject()->className(), className) == 0)
        return root;
    for (QObject* child : root->children())
        if (QObject* found = findByClass(child, className))
            return found;
    // Views made by repeaters and loaders hang in the item tree, not always under a QObject parent.
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (child->parent() != root)
                if (QObject* found = findByClass(child, className))
                    return found;
    return nullptr;
}

QObject* WalkDriver::bootState() const
{
    // The tree is searched again on each call until the state is found, then the answer is kept.
    // Early in start-up the result may be null.
    if (!m_bootState) {
        QQuickWindow* main = window();
        m_bootState = objectProperty(findByClass(main ? main->contentItem() : nullptr, "vantorel::BootScreenHost"),
                                     "bootState");
    }
    return m_bootState;
}

void WalkDriver::dumpScreen(const QString& name) const
{
    if (m_options.screenshotDir.isEmpty())
        return;
    QFile out(QDir(m_options.screenshotDir).filePath(QStringLiteral("walk-%1.txt").arg(name)));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // What a person would have seen, for whoever reads why a step failed.
    for (QQuickItem* i : allItems()) {
        if (!isShown(i))
            continue;
        // Depth in the item tree becomes the indent. It may jump by more than one, since ancestors
        // that are not shown themselves have no line.
        int depth = 0;
        for (QQuickItem* at = i->parentItem(); at; at = at->parentItem())
            ++depth;
        const QRectF box = i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
        QString line = QString(depth, u' ') + QString::fromLatin1(i->metaObject()->className());
        if (!i->objectName().isEmpty())
            line += QStringLiteral(" #") + i->objectName();
        for (const QString& t : {textOf(i, "text"), textOf(i, "title"), accessibleName(i)})
            if (!t.isEmpty())
                line += QStringLiteral(" \"") + t.left(80) + u'"';
        line += QStringLiteral(" @%1,%2 %3x%4\n").arg(int(box.x())).arg(int(box.y())).arg(int(box.width())).arg(int(box.height()));
        out.write(line.toUtf8());
    }
}

void WalkDriver::screenshot(const QString& name)
{
    if (m_options.screenshotDir.isEmpty())
        return;
    QQuickWindow* main = window();
    // A picture is an aid, not a condition: with no directory set, or a window that is not
    // exposed, the step goes on without one.
    if (!main || !main->isExposed())
        return;
    QDir().mkpath(m_options.screenshotDir);
    const QImage image = main->grabWindow();
    if (!image.isNull())
        image.save(QDir(m_options.screenshotDir).filePath(QStringLiteral("walk-%1.png").arg(name)));
}

} // namespace vantorel::walks
