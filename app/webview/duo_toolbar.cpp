#include "webview/duo_toolbar.h"

#include "engine/channel_exceptions.h"
#include "engine/standard_message_codec.h"
#include "navigation/frame_source.h"

#include <algorithm>

namespace vantorel {

namespace {

// Compact below this shortest side, in logical pixels.
constexpr double compactShortestSide = 600;

engine::EncodableValue lookup(const engine::EncodableMap& map, const char* key)
{
    const auto found = map.find(engine::EncodableValue(key));
    return found == map.end() ? engine::EncodableValue() : found->second;
}

bool flag(const engine::EncodableMap& map, const char* key)
{
    const engine::EncodableValue value = lookup(map, key);
    return value.isBool() && value.asBool();
}

} // namespace

engine::EncodableMap toMap(const DuoToolbarAction& action)
{
    engine::EncodableMap map{
        {"id", action.identifier},   {"label", action.label},       {"symbol", action.symbol},
        {"enabled", action.enabled}, {"selected", action.selected}, {"destructive", action.destructive},
    };
    if (action.badge)
        map.emplace("badge", *action.badge);
    if (!action.group.isEmpty())
        map.emplace("group", action.group);
    if (!action.menu.isEmpty()) {
        engine::EncodableList entries;
        entries.reserve(static_cast<size_t>(action.menu.size()));
        for (const DuoToolbarAction& entry : action.menu)
            entries.emplace_back(toMap(entry));
        map.emplace("menu", std::move(entries));
    }
    return map;
}

// --- host ---

DuoToolbarHost::DuoToolbarHost(QObject* parent)
    : QObject(parent)
{
    readVisibility();
}

DuoToolbarHost::~DuoToolbarHost()
{
    if (m_coordinator)
        m_coordinator->unregister(this);
}

void DuoToolbarHost::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    readVisibility();
}

void DuoToolbarHost::setSurroundings(bool animationsEnabled, bool routeCurrent)
{
    m_animationsEnabled = animationsEnabled;
    m_routeCurrent = routeCurrent;
    readVisibility();
}

void DuoToolbarHost::setMounted(bool mounted)
{
    m_mounted = mounted;
    readVisibility();
}

void DuoToolbarHost::readVisibility()
{
    m_live = m_inputs.enabled && m_animationsEnabled && m_routeCurrent;
    if (m_coordinator)
        m_coordinator->schedule();
}

DuoToolbarScopeValue DuoToolbarHost::scopeFor(QSizeF screenSize) const
{
    const bool shown = m_live && m_active && m_coordinator && m_coordinator->owner() == this;
    return {shown, std::min(screenSize.width(), screenSize.height()) < compactShortestSide};
}

void DuoToolbarHost::setActive(bool value)
{
    if (value == m_active || !m_mounted)
        return;
    m_active = value;
    emit activeChanged();
}

void DuoToolbarHost::registerWith(DuoToolbarCoordinator* coordinator)
{
    if (!coordinator || m_coordinator == coordinator)
        return;
    if (m_coordinator)
        m_coordinator->unregister(this);
    m_coordinator = coordinator;
    coordinator->registerHost(this);
}

void DuoToolbarHost::runAction(const QString& identifier) const
{
    if (m_onAction)
        m_onAction(identifier);
}

engine::EncodableMap DuoToolbarHost::snapshot() const
{
    engine::EncodableList actions;
    actions.reserve(static_cast<size_t>(m_inputs.actions.size()));
    for (const DuoToolbarAction& action : m_inputs.actions)
        actions.emplace_back(toMap(action));
    return {
        {"enabled", m_live},
        {"title", m_inputs.title},
        {"dark", m_inputs.dark},
        {"identity", m_inputs.identity},
        {"actions", std::move(actions)},
    };
}

// --- coordinator ---

DuoToolbarCoordinator::DuoToolbarCoordinator(PostFrameCallbacks* frames, engine::BinaryMessenger* messenger,
                                             QObject* parent)
    : QObject(parent)
    , m_frames(frames)
    , m_channel(messenger ? engine::MethodChannel(channelName(), messenger) : engine::MethodChannel(channelName()))
{ }

DuoToolbarCoordinator::~DuoToolbarCoordinator()
{
    *m_alive = false;
    if (m_attached)
        m_channel.setMethodCallHandler({});
    for (const QPointer<DuoToolbarHost>& host : std::as_const(m_hosts)) {
        if (host)
            host->m_coordinator = nullptr;
    }
}

void DuoToolbarCoordinator::registerHost(DuoToolbarHost* host)
{
    if (!host || m_hosts.contains(host))
        return;
    m_hosts.append(host);
    if (!m_attached) {
        m_attached = true;
        serveNativeCalls();
    }
    schedule();
}

void DuoToolbarCoordinator::serveNativeCalls()
{
    // The native side reports a chosen action; it runs on the owner's screen.
    QPointer<DuoToolbarCoordinator> self(this);
    m_channel.setMethodCallHandler(
        [self](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) {
            if (!self || call.method != QStringLiteral("action") || !call.arguments.isMap()) {
                result->notImplemented();
                return;
            }
            const engine::EncodableValue id = lookup(call.arguments.asMap(), "id");
            if (self->m_owner && id.isString())
                self->m_owner->runAction(id.asString());
            result->success();
        });
}

void DuoToolbarCoordinator::unregister(DuoToolbarHost* host)
{
    m_hosts.removeAll(host);
    m_hosts.removeAll(nullptr);
    if (host && host->m_coordinator == this)
        host->m_coordinator = nullptr;
    if (m_owner == host)
        m_owner = nullptr;
    if (!m_hosts.isEmpty()) {
        schedule();
        return;
    }
    ++m_generation;
    m_attached = false;
    m_lastJson.reset();
    m_published = nullptr;
    m_channel.setMethodCallHandler({});
    ++m_revision;
    QCoro::Task<> clearing = sendClear(m_revision);
    Q_UNUSED(clearing);
}

void DuoToolbarCoordinator::schedule()
{
    if (m_scheduled || m_hosts.isEmpty() || !m_frames)
        return;
    m_scheduled = true;
    m_frames->add(this, [this] {
        m_scheduled = false;
        reconcile();
    });
    if (FrameSource* source = m_frames->frameSource())
        source->requestFrame();
}

void DuoToolbarCoordinator::reconcile()
{
    m_hosts.removeAll(nullptr);
    DuoToolbarHost* next = nullptr;
    for (auto it = m_hosts.crbegin(); it != m_hosts.crend(); ++it) {
        if ((*it)->mounted() && (*it)->live()) {
            next = *it;
            break;
        }
    }
    if (next != m_owner) {
        DuoToolbarHost* previous = m_owner;
        m_owner = next;
        if (previous)
            previous->setActive(false);
        m_lastJson.reset();
    }
    if (!m_attached || m_hosts.isEmpty())
        return;
    DuoToolbarHost* target = m_owner;
    if (!target)
        target = m_published && m_hosts.contains(m_published) ? m_published.data() : m_hosts.last().data();
    publish(target);
}

void DuoToolbarCoordinator::publish(DuoToolbarHost* host)
{
    engine::EncodableMap description = host->snapshot();
    QByteArray text = engine::StandardMessageCodec::encode(engine::EncodableValue(description));
    if (m_published == host && m_lastJson == text)
        return;
    m_published = host;
    m_lastJson = std::move(text);
    m_sentRevision = ++m_revision;
    description.emplace("revision", m_revision);
    QCoro::Task<> sending = send(m_revision, std::move(description));
    Q_UNUSED(sending);
}

QCoro::Task<> DuoToolbarCoordinator::send(int revision, engine::EncodableMap description)
{
    const std::shared_ptr<bool> alive = m_alive;
    bool failed = false;
    engine::EncodableValue answer;
    try {
        QCoro::Task<engine::EncodableValue> asking =
            m_channel.invokeMethod(QStringLiteral("update"), engine::EncodableValue(std::move(description)));
        answer = co_await std::move(asking);
    } catch (const engine::MissingPluginException&) {
        failed = true;
    } catch (const engine::PlatformException&) {
        failed = true;
    }
    if (!*alive || m_sentRevision != revision)
        co_return;
    if (failed) {
        // The screen draws its own toolbar again; nobody is told.
        if (m_owner)
            m_owner->setActive(false);
        co_return;
    }
    if (answer.isMap())
        applyState(answer.asMap());
}

QCoro::Task<> DuoToolbarCoordinator::sendClear(int revision)
{
    try {
        QCoro::Task<engine::EncodableValue> asking = m_channel.invokeMethod(
            QStringLiteral("clear"), engine::EncodableValue(engine::EncodableMap{{"revision", revision}}));
        co_await std::move(asking);
    } catch (const engine::ChannelException&) {
        // A failed clear changes nothing here.
    }
}

void DuoToolbarCoordinator::applyState(const engine::EncodableMap& answer)
{
    if (!m_owner || !m_owner->mounted())
        return;
    const bool active =
        m_owner == m_published && m_owner->live() && flag(answer, "supported") && flag(answer, "active");
    m_owner->setActive(active);
}

// --- scope ---

DuoToolbarScope::DuoToolbarScope(QQuickItem* parent)
    : QQuickItem(parent)
{ }

void DuoToolbarScope::setActive(bool active)
{
    setValue({active, m_value.compact});
}

void DuoToolbarScope::setCompact(bool compact)
{
    setValue({m_value.active, compact});
}

void DuoToolbarScope::setValue(DuoToolbarScopeValue value)
{
    if (value == m_value)
        return;
    m_value = value;
    emit scopeChanged();
}

DuoToolbarScope* DuoToolbarScope::nearest(const QQuickItem* item)
{
    for (QQuickItem* it = const_cast<QQuickItem*>(item); it; it = it->parentItem()) {
        if (auto* scope = qobject_cast<DuoToolbarScope*>(it))
            return scope;
    }
    return nullptr;
}

bool DuoToolbarScope::isActiveOf(const QQuickItem* item)
{
    const DuoToolbarScope* scope = nearest(item);
    return scope && scope->active();
}

bool DuoToolbarScope::isCompactOf(const QQuickItem* item)
{
    const DuoToolbarScope* scope = nearest(item);
    return scope && scope->active() && scope->compact();
}

} // namespace vantorel
