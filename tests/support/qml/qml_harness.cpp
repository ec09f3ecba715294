#include "support/qml/qml_harness.h"

#include "core/debug_log.h"
#include "support/qml/text_runs.h"
#include "support/wait_until.h"

#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

#include <algorithm>

namespace vantorel::testing {

namespace {

// One harness at a time collects; the message handler is process-wide, and warnings may come
// from the render thread.
QMutex problemsMutex;
QStringList* activeProblems = nullptr;
QtMessageHandler chainedHandler = nullptr;

// The web engine's line on a machine without a GPU (it ends in a line feed), printed when its
// graphics start (which can be after a harness is made), whatever the app's QML does.
bool isGraphicsBackendNotice(const QString& message)
{
    return QStringView(message).trimmed() == QLatin1String("No suitable graphics backend found");
}

void collectingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) && !isQtRegistrationNoise(message)
        && !isGraphicsBackendNotice(message)) {
        QMutexLocker lock(&problemsMutex);
        if (activeProblems) {
            const QString category = context.category ? QString::fromLatin1(context.category) : QString();
            activeProblems->append(category.isEmpty() || category == QLatin1String("default")
                                       ? message
                                       : category + QStringLiteral(": ") + message);
        }
    }
    if (chainedHandler)
        chainedHandler(type, context, message);
}

QStringList& problemStore()
{
    static QStringList store;
    return store;
}

} // namespace

QmlHarness::QmlHarness(QSize windowSize)
    : m_engine(std::make_unique<QQmlEngine>())
    , m_windowSize(windowSize)
{
    {
        QMutexLocker lock(&problemsMutex);
        if (activeProblems)
            qFatal("QmlHarness: only one harness may be alive at a time");
        problemStore().clear();
        activeProblems = &problemStore();
    }
    m_previousHandler = qInstallMessageHandler(collectingHandler);
    chainedHandler = m_previousHandler;
    // Areas' modules live in resources under their URI path.
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // Errors of bindings and of creation also arrive here, so none slips past as output only.
    m_engine->setOutputWarningsToStandardError(false);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(), [](const QList<QQmlError>& errors) {
        QMutexLocker lock(&problemsMutex);
        if (!activeProblems)
            return;
        for (const QQmlError& error : errors)
            activeProblems->append(error.toString());
    });
}

QmlHarness::~QmlHarness()
{
    // Teardown runs while collecting: a binding that breaks on destruction is a fault too.
    delete m_root.data();
    m_ownedWindow.reset();
    m_engine.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QStringList seen;
    {
        QMutexLocker lock(&problemsMutex);
        seen = problemStore();
        problemStore().clear();
        activeProblems = nullptr;
    }
    qInstallMessageHandler(m_previousHandler);
    chainedHandler = nullptr;
    if (!seen.isEmpty()) {
        const QByteArray message = "QML warnings or errors:\n" + seen.join(QLatin1Char('\n')).toUtf8();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
    }
}

bool QmlHarness::load(const QUrl& url, const QVariantMap& initialProperties)
{
    QQmlComponent component(m_engine.get(), url, QQmlComponent::PreferSynchronous);
    return finishCreation(component, initialProperties);
}

bool QmlHarness::loadInline(const QByteArray& qml, const QVariantMap& initialProperties, const QUrl& baseUrl)
{
    QQmlComponent component(m_engine.get());
    component.setData(qml, baseUrl);
    return finishCreation(component, initialProperties);
}

bool QmlHarness::finishCreation(QQmlComponent& component, const QVariantMap& initialProperties)
{
    if (m_root) {
        QTest::qFail("QmlHarness: a component is already loaded", __FILE__, __LINE__);
        return false;
    }
    if (component.isLoading() && !QTest::qWaitFor([&] { return !component.isLoading(); }, 5000)) {
        QTest::qFail("QmlHarness: the component was still loading after 5 s", __FILE__, __LINE__);
        return false;
    }
    if (component.isError()) {
        const auto errors = component.errors();
        QMutexLocker lock(&problemsMutex);
        for (const QQmlError& error : errors)
            problemStore().append(error.toString());
        return false;
    }

    QObject* object = component.beginCreate(m_engine->rootContext());
    if (!object)
        return false;
    if (!initialProperties.isEmpty())
        component.setInitialProperties(object, initialProperties);
    if (auto* window = qobject_cast<QQuickWindow*>(object)) {
        m_window = window;
    } else if (auto* item = qobject_cast<QQuickItem*>(object)) {
        m_ownedWindow = std::make_unique<QQuickWindow>();
        m_ownedWindow->resize(m_windowSize);
        m_window = m_ownedWindow.get();
        item->setParentItem(m_window->contentItem());
    }
    component.completeCreate();
    m_root = object;
    if (!m_window) {
        QTest::qFail("QmlHarness: the root is neither an Item nor a Window", __FILE__, __LINE__);
        return false;
    }
    if (auto* item = qobject_cast<QQuickItem*>(object); item && m_ownedWindow) {
        // An item root fills the window, as a screen would; wrap a component to test its own size.
        item->setSize(QSizeF(m_windowSize));
    }
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window))
        return false;
    return waitForFrame();
}

void QmlHarness::resizeWindow(QSize size)
{
    if (!m_window)
        return;
    m_window->resize(size);
    if (auto* item = qobject_cast<QQuickItem*>(m_root.data()); item && m_ownedWindow)
        item->setSize(QSizeF(size));
}

QObject* QmlHarness::find(const QString& name) const
{
    if (!m_root)
        return nullptr;
    if (m_root->objectName() == name)
        return m_root;
    if (QObject* child = m_root->findChild<QObject*>(name))
        return child;
    // Items placed into another item's visual tree are not always its QObject children.
    QQuickItem* item = qobject_cast<QQuickItem*>(m_root.data());
    if (auto* window = qobject_cast<QQuickWindow*>(m_root.data()))
        item = window->contentItem();
    return item ? findBelow(item, name) : nullptr;
}

QQuickItem* QmlHarness::findBelow(QQuickItem* item, const QString& name)
{
    QList<QQuickItem*> pending = item->childItems();
    while (!pending.isEmpty()) {
        QQuickItem* next = pending.takeFirst();
        if (next->objectName() == name)
            return next;
        pending.append(next->childItems());
    }
    return nullptr;
}

QQuickItem* QmlHarness::findInWindow(const QString& name) const
{
    return m_window ? findBelow(m_window->contentItem(), name) : nullptr;
}

QQuickItem* QmlHarness::findVisibleInWindow(const QString& name) const
{
    if (!m_window)
        return nullptr;
    // A hidden copy of a control (a docked toolbar kept for later) may carry the same name.
    QList<QQuickItem*> pending = m_window->contentItem()->childItems();
    while (!pending.isEmpty()) {
        QQuickItem* next = pending.takeFirst();
        if (!next->isVisible())
            continue;
        if (next->objectName() == name)
            return next;
        pending.append(next->childItems());
    }
    return nullptr;
}

namespace {

bool isPopup(const QObject* object)
{
    return object->inherits("QQuickPopup");
}

// Every popup below `root` in the object tree or the visual tree: a popup's object parent is
// the item it is declared in, the items of delegates and routes have no object parent to reach
// them by, and a shown popup's item (in the overlay) has the popup as its object parent, which
// is how the one tooltip that Qt shares for attached tooltips is found.
void collectPopups(QQuickItem* root, QList<QObject*>& popups)
{
    const auto add = [&](QObject* object) {
        if (object && isPopup(object) && !popups.contains(object))
            popups.append(object);
    };
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->inherits("QQuickPopupItem"))
            add(item->parent());
        for (QObject* child : item->findChildren<QObject*>())
            add(child);
        pending.append(item->childItems());
    }
}

} // namespace

QList<QObject*> QmlHarness::openPopups() const
{
    QList<QObject*> popups;
    if (m_window)
        collectPopups(m_window->contentItem(), popups);
    if (m_root)
        for (QObject* child : m_root->findChildren<QObject*>())
            if (isPopup(child) && !popups.contains(child))
                popups.append(child);
    QList<QObject*> open;
    for (QObject* popup : popups)
        if (popup->property("opened").toBool())
            open.append(popup);
    return open;
}

QObject* QmlHarness::openedPopup(const QString& name, int timeoutMs)
{
    QObject* found = nullptr;
    const auto opened = [&] {
        const QList<QObject*> open = openPopups();
        const auto named = std::find_if(open.begin(), open.end(), [&](QObject* p) { return p->objectName() == name; });
        found = named == open.end() ? nullptr : *named;
        return found != nullptr;
    };
    if (!waitUntil(opened, timeoutMs))
        return nullptr;
    return waitForFrame() ? found : nullptr;
}

namespace {

// The shown text items of an open popup, in tree order.
QList<QQuickItem*> shownTextItems(QObject* popup)
{
    auto* content = popup ? popup->property("contentItem").value<QQuickItem*>() : nullptr;
    // The popup's own item holds the background, header, content and footer.
    QQuickItem* item = content && content->parentItem() ? content->parentItem() : content;
    QList<QQuickItem*> texts;
    QList<QQuickItem*> pending;
    if (item)
        pending.append(item);
    while (!pending.isEmpty()) {
        QQuickItem* next = pending.takeFirst();
        if (!next->isVisible())
            continue;
        if (next->inherits("QQuickText") || next->inherits("QQuickTextInput") || next->inherits("QQuickTextEdit"))
            texts.append(next);
        pending = next->childItems() + pending;
    }
    return texts;
}

} // namespace

QStringList QmlHarness::shownTexts(QObject* popup)
{
    QStringList texts;
    for (QQuickItem* item : shownTextItems(popup))
        texts.append(readableText(item->property("text").toString()));
    return texts;
}

QQuickItem* QmlHarness::shownTextItem(QObject* popup, const QString& text)
{
    for (QQuickItem* item : shownTextItems(popup))
        if (readableText(item->property("text").toString()) == text)
            return item;
    return nullptr;
}

bool QmlHarness::closePopup(QObject* popup, int timeoutMs)
{
    if (!popup || !QMetaObject::invokeMethod(popup, "close"))
        return false;
    const QPointer<QObject> watched(popup);
    return waitUntil([&] { return !watched || !watched->property("visible").toBool(); }, timeoutMs)
        && waitForFrame();
}

bool QmlHarness::tap(const QString& name)
{
    return tapItem(findVisibleInWindow(name));
}

bool QmlHarness::tapItem(QQuickItem* item)
{
    if (!m_window || !item || !item->isVisible())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

bool QmlHarness::tapWhenStill(const QString& name, int timeoutMs)
{
    QPointer<QQuickItem> item;
    const bool still = QTest::qWaitFor(
        [&] {
            item = findVisibleInWindow(name);
            if (!item)
                return false;
            const QRectF before = item->mapRectToScene(item->boundingRect());
            return waitForFrame() && item && item->isVisible()
                && item->mapRectToScene(item->boundingRect()) == before;
        },
        timeoutMs);
    return still && tapItem(item);
}

bool QmlHarness::waitForFrame()
{
    if (!m_window)
        return false;
    bool swapped = false;
    const auto connection = QObject::connect(
        m_window, &QQuickWindow::frameSwapped, m_window, [&swapped] { swapped = true; }, Qt::DirectConnection);
    m_window->update();
    const bool ok = QTest::qWaitFor([&] { return swapped; }, 5000);
    QObject::disconnect(connection);
    return ok;
}

QImage QmlHarness::grab()
{
    if (!m_window)
        return {};
    QCoreApplication::processEvents();
    return m_window->grabWindow();
}

QString QmlHarness::saveScreenshot(const QString& name)
{
    const QImage image = grab();
    if (image.isNull()) {
        QTest::qFail("QmlHarness: the window could not be grabbed", __FILE__, __LINE__);
        return {};
    }
    const QString dir = qEnvironmentVariable("VANTOREL_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return {};
    if (!QDir().mkpath(dir)) {
        QTest::qFail("QmlHarness: the screenshot folder could not be made", __FILE__, __LINE__);
        return {};
    }
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    if (!image.save(path)) {
        QTest::qFail("QmlHarness: the screenshot could not be written", __FILE__, __LINE__);
        return {};
    }
    return path;
}

QStringList QmlHarness::problems() const
{
    QMutexLocker lock(&problemsMutex);
    return problemStore();
}

QStringList QmlHarness::takeProblems()
{
    QMutexLocker lock(&problemsMutex);
    QStringList taken = problemStore();
    problemStore().clear();
    return taken;
}

HoverEffects::HoverEffects()
    : m_before(QGuiApplication::styleHints()->useHoverEffects())
{
    QGuiApplication::styleHints()->setUseHoverEffects(true);
}

HoverEffects::~HoverEffects()
{
    QGuiApplication::styleHints()->setUseHoverEffects(m_before);
}

void hover(QQuickWindow* window, QQuickItem* item)
{
    QTest::mouseMove(window, item->mapToScene(item->boundingRect().center()).toPoint());
}

QQuickItem* drawnItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = drawnItem(child, name))
            return found;
    return nullptr;
}

} // namespace vantorel::testing
