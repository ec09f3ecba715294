/*
 * Builds the view of a route inside a frame item and lets the items within find their way back to
 * that route and its stack. A frame builds once it is complete and has a route, from the route's
 * component or from its address, and then attaches itself to the route. Navigation tracks the
 * frame around its attachee and reads the route and stack from it, emitting changed() whenever
 * either may differ.
 */
#include "navigation/route_frame.h"

#include "navigation/route_stack.h"

#include <QQmlContext>
#include <QQmlEngine>

namespace vantorel {

RouteFrame::RouteFrame(QQuickItem* parent)
    : QQuickItem(parent)
{ }

RouteFrame::~RouteFrame()
{
    // Another frame may have attached itself to the route since; its entry must stay.
    if (m_route && m_route->frame() == this)
        m_route->attachView(nullptr, nullptr);
    delete m_content.data();
}

void RouteFrame::setRoute(Route* route)
{
    if (m_route == route)
        return;
    if (m_content) {
        qWarning("A route frame shows one route for its whole life");
        return;
    }
    m_route = route;
    emit routeChanged();
    // Before completion, componentComplete() does the building, so the route may be set before or
    // after that point.
    if (isComponentComplete())
        build();
}

void RouteFrame::componentComplete()
{
    QQuickItem::componentComplete();
    build();
}

void RouteFrame::build()
{
    if (!m_route || m_content)
        return;
    if (QQmlComponent* component = m_route->component()) {
        instantiate(component);
        return;
    }
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) {
        m_error = QStringLiteral("A route frame needs a QML engine");
        qWarning("%s", qPrintable(m_error));
        return;
    }
    m_ownedComponent = new QQmlComponent(engine, m_route->source(), QQmlComponent::PreferSynchronous, this);
    if (m_ownedComponent->isLoading()) {
        // An address that cannot load at once, such as a remote one, finishes here later; a failed
        // load also goes to instantiate(), which reports the error.
        connect(m_ownedComponent, &QQmlComponent::statusChanged, this, [this] {
            if (!m_ownedComponent->isLoading())
                instantiate(m_ownedComponent);
        });
        return;
    }
    instantiate(m_ownedComponent);
}

void RouteFrame::instantiate(QQmlComponent* component)
{
    if (component->isError()) {
        m_error = component->errorString();
        qWarning("Route \"%s\" could not be shown: %s", qPrintable(m_route->name()), qPrintable(m_error));
        // The errorString property has contentChanged as its notify signal, so it is emitted even
        // though no content was made.
        emit contentChanged();
        return;
    }
    QQmlContext* context = component->creationContext();
    if (!context)
        context = qmlContext(this);
    // Creation is split in two because initial properties and parents have to be in place before
    // completeCreate() evaluates bindings and runs completion handlers. Those handlers run before
    // this frame attaches itself to the route.
    QObject* object = component->beginCreate(context);
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        // A failed creation gives a null object and ends here too; deleting null does nothing.
        delete object;
        m_error = QStringLiteral("A route's view must be an Item");
        qWarning("%s", qPrintable(m_error));
        emit contentChanged();
        return;
    }
    // Only the properties the view declares; the others are the caller's mistake, reported once.
    const QVariantMap properties = m_route->properties();
    QVariantMap known;
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        if (item->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
            known.insert(it.key(), it.value());
        else
            qWarning("Route \"%s\": its view has no property \"%s\"", qPrintable(m_route->name()),
                     qPrintable(it.key()));
    }
    if (!known.isEmpty())
        component->setInitialProperties(item, known);
    item->setParent(this);
    item->setParentItem(this);
    component->completeCreate();
    m_content = item;
    layoutContent();
    m_route->attachView(this, item);
    emit contentChanged();
}

void RouteFrame::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    layoutContent();
}

void RouteFrame::layoutContent()
{
    if (m_content) {
        m_content->setPosition(QPointF(0, 0));
        m_content->setSize(size());
    }
}

Navigation::Navigation(QObject* attachee)
    : QObject(attachee)
{
    m_tracker = new AncestorTracker(
        AncestorTracker::itemFor(attachee), [](QQuickItem* item) { return qobject_cast<RouteFrame*>(item) != nullptr; },
        true, this);
    connect(m_tracker, &AncestorTracker::foundChanged, this, &Navigation::follow);
    follow();
}

Navigation* Navigation::qmlAttachedProperties(QObject* object)
{
    return new Navigation(object);
}

void Navigation::follow()
{
    // This runs again for each new frame or route, so the old connections go first; otherwise a
    // former stack would still trigger changed().
    disconnect(m_stackConnection);
    disconnect(m_frameConnection);
    auto* frame = qobject_cast<RouteFrame*>(m_tracker->found());
    m_route = frame ? frame->route() : nullptr;
    m_stack = m_route ? m_route->stack() : nullptr;
    if (frame)
        m_frameConnection = connect(frame, &RouteFrame::routeChanged, this, &Navigation::follow);
    if (m_stack)
        m_stackConnection = connect(m_stack, &RouteStack::changed, this, &Navigation::changed);
    emit changed();
}

Route* Navigation::route() const
{
    return m_route;
}

RouteStack* Navigation::stack() const
{
    return m_stack;
}

QQuickItem* Navigation::below() const
{
    if (!m_stack || !m_route)
        return nullptr;
    // For routes A and B, B gets A's frame. The bottom route, or one that has left the stack, gets
    // null, as does a route beneath that has no frame yet.
    Route* under = m_stack->below(m_route);
    return under ? under->frame() : nullptr;
}

Route* Navigation::routeOf(QQuickItem* item)
{
    // The walk starts at the item itself and stops at the nearest frame, even if that frame has no
    // route.
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (auto* frame = qobject_cast<RouteFrame*>(i))
            return frame->route();
    }
    return nullptr;
}

} // namespace vantorel
