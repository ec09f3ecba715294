#include "e2e_walks/walk_driver.h"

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
#include <cstdio>

namespace vantorel::walks {

namespace {

QMutex warningsLock;
QStringList& pendingWarnings()
{
    static QStringList warnings;
    return warnings;
}

void collect(QQuickItem* item, QList<QQuickItem*>& out)
{
    out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

QString textOf(QQuickItem* item, const char* property)
{
    const QVariant value = item->property(property);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString accessibleName(QQuickItem* item)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

WalkSteps& WalkSteps::all()
{
    static WalkSteps steps;
    return steps;
}

void WalkSteps::add(const QString& key, WalkStepRun run)
{
    if (m_steps.contains(key))
        qFatal("two walk steps are registered as %s", qPrintable(key));
    m_steps.insert(key, std::move(run));
}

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

WalkDriver::WalkDriver(QQmlApplicationEngine& engine, Options options)
    : QObject(&engine)
    , m_engine(engine)
    , m_options(std::move(options))
    , m_next(m_options.fromStep)
    , m_resumedStep(m_options.resumed)
{
    QFile state(m_options.stateFile);
    if (state.open(QIODevice::ReadOnly))
        m_memo = QJsonDocument::fromJson(state.readAll()).object();
    QAccessible::setActive(true);
    QTimer::singleShot(0, this, [this] {
        if (QQuickWindow* main = window(); main && m_options.windowSize.isValid())
            main->resize(m_options.windowSize);
        runNext();
    });
}

void WalkDriver::noteWarning(const QString& message)
{
    const QMutexLocker lock(&warningsLock);
    pendingWarnings().append(message);
}

void WalkDriver::say(const QString& line)
{
    std::fprintf(stdout, "[walk] %s\n", qPrintable(line));
    std::fflush(stdout);
}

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
        const QMutexLocker lock(&warningsLock);
        pendingWarnings().clear();
    }
    m_seenTexts.clear();
    m_stepTime.start();
    try {
        (*run)(*this);
        noteTexts();
        finishStep(step, m_stepTime.elapsed());
    } catch (const WalkRestart&) {
        // The window is closing; the app quits from there and the walk goes on in the next run.
        return;
    } catch (const WalkFailure& failure) {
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

void WalkDriver::finishStep(const WalkStep& step, qint64 elapsed)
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
        warnings = std::exchange(pendingWarnings(), {});
    }
    if (!warnings.isEmpty())
        fail(QStringLiteral("warnings were printed:\n  ") + warnings.join(QStringLiteral("\n  ")));
    const qint64 limit = qint64(5000 * m_options.timeScale);
    if (elapsed > limit)
        fail(QStringLiteral("the step took %1 ms (at most %2)").arg(elapsed).arg(limit));
    screenshot(m_options.walk.key + u'-' + step.key);
    say(QStringLiteral("step %1 passed in %2 ms").arg(step.key).arg(elapsed));
    ++m_next;
    m_resumedStep = false;
    saveMemo();
    QTimer::singleShot(0, this, [this] { runNext(); });
}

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

void WalkDriver::restartApp()
{
    noteTexts();
    screenshot(m_options.walk.key + u'-' + m_options.walk.steps.at(m_next).key + QStringLiteral("-quit"));
    saveMemo();
    say(QStringLiteral("restart at %1 after %2 ms").arg(m_options.walk.steps.at(m_next).key).arg(m_stepTime.elapsed()));
    // What the window manager does when the user closes the window; the app quits from there.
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

QQuickWindow* WalkDriver::window() const
{
    const QList<QObject*> roots = m_engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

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

bool WalkDriver::isShown(const QQuickItem* item)
{
    if (!item || !item->isVisible() || !item->window() || item->width() <= 0 || item->height() <= 0)
        return false;
    qreal opacity = 1;
    for (const QQuickItem* at = item; at; at = at->parentItem())
        opacity *= at->opacity();
    if (opacity < 0.05)
        return false;
    const QRectF onScreen = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return onScreen.intersects(QRectF(QPointF(0, 0), item->window()->size()));
}

QQuickItem* WalkDriver::item(const QString& name) const
{
    for (QQuickWindow* w : windows()) {
        QList<QQuickItem*> all;
        collect(w->contentItem(), all);
        for (QQuickItem* i : all)
            if (i->objectName() == name)
                return i;
    }
    return nullptr;
}

QQuickItem* WalkDriver::shown(const QString& name) const
{
    for (QQuickWindow* w : windows()) {
        QList<QQuickItem*> all;
        collect(w->contentItem(), all);
        for (QQuickItem* i : all)
            if (i->objectName() == name && isShown(i))
                return i;
    }
    return nullptr;
}

QList<QQuickItem*> WalkDriver::shownWithPrefix(const QString& prefix) const
{
    QList<QQuickItem*> out;
    for (QQuickWindow* w : windows()) {
        QList<QQuickItem*> all;
        collect(w->contentItem(), all);
        for (QQuickItem* i : all)
            if (i->objectName().startsWith(prefix) && isShown(i))
                out.append(i);
    }
    return out;
}

QList<QQuickItem*> WalkDriver::visibleWithPrefix(const QString& prefix) const
{
    QList<QQuickItem*> out;
    for (QQuickWindow* w : windows()) {
        QList<QQuickItem*> all;
        collect(w->contentItem(), all);
        for (QQuickItem* i : all)
            if (i->objectName().startsWith(prefix) && i->isVisible() && i->width() > 0 && i->height() > 0)
                out.append(i);
    }
    std::stable_sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
        const QPointF pa = a->mapToScene(QPointF(0, 0));
        const QPointF pb = b->mapToScene(QPointF(0, 0));
        return std::pair(qRound(pa.y()), qRound(pa.x())) < std::pair(qRound(pb.y()), qRound(pb.x()));
    });
    return out;
}

QQuickItem* WalkDriver::shownText(const QString& text) const
{
    for (QQuickWindow* w : windows()) {
        QList<QQuickItem*> all;
        collect(w->contentItem(), all);
        for (QQuickItem* i : all) {
            if (!isShown(i))
                continue;
            if (textOf(i, "text") == text || textOf(i, "title") == text || accessibleName(i) == text)
                return i;
        }
    }
    return nullptr;
}

QStringList WalkDriver::shownTexts() const
{
    QStringList out;
    for (QQuickWindow* w : windows()) {
        QList<QQuickItem*> all;
        collect(w->contentItem(), all);
        for (QQuickItem* i : all) {
            if (!isShown(i))
                continue;
            for (const QString& t : {textOf(i, "text"), textOf(i, "title"), accessibleName(i)})
                if (!t.isEmpty())
                    out.append(t);
        }
    }
    return out;
}

void WalkDriver::noteTexts()
{
    for (const QString& t : shownTexts())
        m_seenTexts.insert(t);
}

void WalkDriver::waitFor(const std::function<bool()>& condition, const QString& what, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = qint64(timeoutMs * m_options.timeScale);
    while (!condition()) {
        if (waited.elapsed() > limit)
            fail(QStringLiteral("%1 (waited %2 ms)").arg(what).arg(waited.elapsed()));
        spin(10);
    }
    noteTexts();
}

QQuickItem* WalkDriver::waitShown(const QString& name, int timeoutMs)
{
    QQuickItem* found = nullptr;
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
    main->update();
    waitFor([&] { return swapped; }, QStringLiteral("the window drew no frame"));
    QObject::disconnect(connection);
}

void WalkDriver::scrollIntoView(QQuickItem* target)
{
    for (QQuickItem* at = target->parentItem(); at; at = at->parentItem()) {
        if (!at->inherits("QQuickFlickable"))
            continue;
        const QRectF box = target->mapRectToItem(at, QRectF(0, 0, target->width(), target->height()));
        const bool vertical = box.top() < 0 || box.bottom() > at->height();
        const bool horizontal = box.left() < 0 || box.right() > at->width();
        if (vertical) {
            const qreal y = at->property("contentY").toReal();
            const qreal shift = box.top() < 0 ? box.top() - 8 : box.bottom() - at->height() + 8;
            at->setProperty("contentY", y + shift);
        }
        if (horizontal) {
            const qreal x = at->property("contentX").toReal();
            const qreal shift = box.left() < 0 ? box.left() - 8 : box.right() - at->width() + 8;
            at->setProperty("contentX", x + shift);
        }
        if (vertical || horizontal)
            QCoreApplication::processEvents();
    }
}

void WalkDriver::click(QQuickItem* target, const QString& what)
{
    if (!target)
        fail(QStringLiteral("nothing to press for %1").arg(what));
    scrollIntoView(target);
    if (!isShown(target))
        fail(QStringLiteral("%1 is not on screen to press").arg(what.isEmpty() ? target->objectName() : what));
    noteTexts();
    clickAt(target->window(), target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
}

void WalkDriver::clickAt(QQuickWindow* w, QPointF point)
{
    const QPoint at = point.toPoint();
    QTest::mouseMove(w, at);
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at, 30);
    QCoreApplication::processEvents();
}

void WalkDriver::click(const QString& name)
{
    click(waitShown(name), name);
}

void WalkDriver::clickText(const QString& text)
{
    click(waitShownText(text), QLatin1Char('"') + text + QLatin1Char('"'));
}

void WalkDriver::drag(QQuickItem* target, QPointF from, QPointF to, int steps)
{
    QQuickWindow* w = target->window();
    const QPoint start = target->mapToScene(from).toPoint();
    const QPoint end = target->mapToScene(to).toPoint();
    QTest::mouseMove(w, start);
    QTest::mousePress(w, Qt::LeftButton, {}, start);
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(w, start + (end - start) * i / steps, 16);
        QCoreApplication::processEvents();
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, end, 16);
    QCoreApplication::processEvents();
}

void WalkDriver::typeText(const QString& text)
{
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

QObject* WalkDriver::objectProperty(QObject* object, const char* name)
{
    return object ? object->property(name).value<QObject*>() : nullptr;
}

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
    for (QQuickWindow* w : windows()) {
        QList<QQuickItem*> all;
        collect(w->contentItem(), all);
        for (QQuickItem* i : all) {
            if (!isShown(i))
                continue;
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
}

void WalkDriver::screenshot(const QString& name)
{
    if (m_options.screenshotDir.isEmpty())
        return;
    QQuickWindow* main = window();
    if (!main || !main->isExposed())
        return;
    QDir().mkpath(m_options.screenshotDir);
    const QImage image = main->grabWindow();
    if (!image.isNull())
        image.save(QDir(m_options.screenshotDir).filePath(QStringLiteral("walk-%1.png").arg(name)));
}

} // namespace vantorel::walks
