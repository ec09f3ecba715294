/*
 * Carries a route from its creation to its single finish: it holds the view to show, asks the pop
 * guards and hands the result to waiting coroutines. Waiters queue up through result() and are
 * resumed by finish(), which the stack calls when it lets the route go and the destructor calls if
 * that has not happened. Guards are asked only by consultPopGuards(); pop() goes straight to the
 * stack.
 */
#include "navigation/route.h"

#include "navigation/route_stack.h"

#include <algorithm>
#include <stdexcept>

namespace vantorel {

Route::Route(Kind kind, QString name, QQmlComponent* component, QVariantMap properties, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_name(std::move(name))
    , m_component(component)
    , m_properties(std::move(properties))
{
    if (!component)
        throw std::invalid_argument("A route needs a component to show");
}

Route::Route(Kind kind, QString name, QUrl source, QVariantMap properties, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_name(std::move(name))
    , m_source(std::move(source))
    , m_properties(std::move(properties))
{
    if (!m_source.isValid() || m_source.isEmpty())
        throw std::invalid_argument("A route needs a view address to show");
}

Route::~Route()
{
    // Whoever awaits the result must not wait for ever.
    if (!m_finished)
        finish({});
}

QColor Route::barrierColour() const
{
    // The usual modal scrim: black at 54 %.
    return isModal() ? QColor::fromRgba(0x8A000000) : QColor(Qt::transparent);
}

void Route::setPopAllowed(bool allowed)
{
    if (m_popAllowed == allowed)
        return;
    m_popAllowed = allowed;
    emit popAllowedChanged();
}

int Route::addPopGuard(QObject* owner, PopGuard guard)
{
    if (!guard)
        throw std::invalid_argument("A pop guard needs a function");
    const int id = m_nextGuardId++;
    m_guards.push_back(Guard{id, owner, owner != nullptr, std::move(guard)});
    return id;
}

void Route::removePopGuard(int id)
{
    std::erase_if(m_guards, [id](const Guard& g) { return g.id == id; });
}

QCoro::Task<bool> Route::consultPopGuards()
{
    QPointer<Route> self(this);
    if (!m_popAllowed) {
        emit popRefused();
        co_return false;
    }
    // Guards can be added or removed during a wait, so the loop walks a copy of the ids and looks
    // each one up again. With guards 1, 2 and 3, if 1 removes 2 while it waits, 2 is skipped and 3
    // is asked next; a guard added meanwhile is not asked.
    std::vector<int> ids;
    for (const Guard& g : m_guards)
        ids.push_back(g.id);
    for (int id : ids) {
        if (!self)
            co_return false;
        auto it =
            std::find_if(self->m_guards.begin(), self->m_guards.end(), [id](const Guard& g) { return g.id == id; });
        if (it == self->m_guards.end() || (it->hadOwner && !it->owner))
            continue;
        PopGuard guard = it->guard; // the guard may remove itself while it waits
        const bool allowed = co_await guard();
        if (!allowed)
            co_return false;
    }
    co_return static_cast<bool>(self);
}

QCoro::Task<QVariant> Route::result()
{
    if (m_finished)
        co_return QVariant(m_result); // a copy: later waiters read the same result
    // The route may be in its destructor when this resumes, so only the local value is used after
    // the wait.
    const QVariant value = co_await ResultAwaiter{this, {}};
    co_return value;
}

void Route::attachView(QQuickItem* frame, QQuickItem* content)
{
    if (m_frame != frame) {
        m_frame = frame;
        emit frameChanged();
    }
    if (m_content != content) {
        m_content = content;
        emit contentChanged();
    }
}

RouteStack* Route::stack() const
{
    return m_stack;
}

bool Route::pop(const QVariant& result)
{
    if (!m_stack || m_stack->top() != this)
        return false;
    return m_stack->pop(result);
}

void Route::finish(const QVariant& result)
{
    if (m_finished)
        return;
    // Set before anything is emitted or resumed, so a nested finish() returns at once and a later
    // result() does not queue a waiter that nobody would resume.
    m_finished = true;
    m_result = result;
    m_stack = nullptr;
    emit finished(result);
    std::vector<Waiter> waiters;
    waiters.swap(m_waiters);
    for (const Waiter& waiter : waiters) {
        *waiter.slot = result;
        waiter.handle.resume();
    }
}

} // namespace vantorel
