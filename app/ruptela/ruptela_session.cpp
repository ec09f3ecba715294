/*
 * Keeps the last accepted state of one Bluetooth tracker session and ends the native sessions that
 * are no longer wanted. follow() installs the target, the session id and the validator; states
 * then enter through receive(), either pushed or fetched by synchronize(), which first checks
 * access again. Changing the owner or the session raises the generation, so a coroutine that
 * resumes after an await can see that its answer is stale and drop it. Ids to end go into a shared
 * queue that drain() empties one at a time, even after the session object is gone. setOwner() has
 * to come before follow(), which refuses a target of any other owner.
 */
#include "ruptela/ruptela_session.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace vantorel {

namespace {

using engine::EncodableMap;
using engine::EncodableValue;

// The order must match RuptelaConnectionState, because fromNative() casts the index: "connected"
// is at index 3 and becomes RuptelaConnectionState(3). A new state needs its name here, its enum
// value at the same place and a higher loop bound there.
const char* const stateNames[] = {"scanning", "connecting", "discovering", "connected", "disconnected", "unavailable", "error"};

// A missing key, a value that is not a string and an empty string all give none, so readers of the
// snapshot never have to tell them apart.
std::optional<QString> nonEmptyText(const EncodableMap& map, const char* key)
{
    const auto found = map.find(EncodableValue(key));
    if (found == map.end() || !found->second.isString() || found->second.asString().isEmpty())
        return std::nullopt;
    return found->second.asString();
}

// The pointer refers into the map and holds only as long as the map does.
const EncodableValue* member(const EncodableMap& map, const char* key)
{
    const auto found = map.find(EncodableValue(key));
    return found == map.end() ? nullptr : &found->second;
}

constexpr qint64 latestTimeMs = 8'640'000'000'000'000;

} // namespace

// Only the state and a too late time refuse the whole map; other entries of the wrong type are
// skipped and leave their field at its default.
RuptelaSnapshot RuptelaSnapshot::fromNative(const EncodableMap& map)
{
    RuptelaSnapshot snapshot;
    const std::optional<QString> state = nonEmptyText(map, "state");
    bool named = false;
    for (int i = 0; i < 7 && state; ++i)
        if (*state == QLatin1String(stateNames[i])) {
            snapshot.state = RuptelaConnectionState(i);
            named = true;
        }
    // Covers a missing state as well as an unknown name, since the loop does not run without a
    // text.
    if (!named)
        throw std::runtime_error("Invalid Bluetooth state.");
    if (const EncodableValue* outputs = member(map, "outputs"); outputs && outputs->isMap()) {
        for (const auto& [key, value] : outputs->asMap()) {
            // Output numbers may come as integers or as text: 2 and "2" both end up under key 2.
            // Any other key type gives an empty text, which toInt() refuses.
            const QString text = key.isString() ? key.asString() : key.isInt() ? QString::number(key.asInt64()) : QString();
            bool ok = false;
            const int number = text.toInt(&ok);
            // Only outputs 1 to 4 with the value 0 or 1 are kept. A pair such as 5 and 1, or 2 and
            // 7, is dropped without failing the rest.
            if (ok && number >= 1 && number <= 4 && value.isInt() && (value.asInt64() == 0 || value.asInt64() == 1))
                snapshot.outputs.insert(number, int(value.asInt64()));
        }
    }
    if (const EncodableValue* observed = member(map, "observedAt"); observed && observed->isInt()) {
        const qint64 ms = observed->asInt64();
        if (ms > latestTimeMs)
            throw std::runtime_error("Invalid Bluetooth observation time.");
        // Zero and negative times count as not observed, so observedAt stays empty instead of
        // showing a date at or before the epoch.
        if (ms >= 1)
            snapshot.observedAt = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
    }
    snapshot.message = nonEmptyText(map, "message");
    snapshot.imei = nonEmptyText(map, "imei");
    snapshot.manufacturer = nonEmptyText(map, "manufacturer");
    snapshot.model = nonEmptyText(map, "model");
    snapshot.firmware = nonEmptyText(map, "firmware");
    snapshot.bluetoothSoftware = nonEmptyText(map, "bluetoothSoftware");
    snapshot.hardware = nonEmptyText(map, "hardware");
    if (const EncodableValue* list = member(map, "characteristics"); list && list->isList())
        for (const EncodableValue& entry : list->asList())
            if (entry.isString())
                snapshot.characteristics.append(entry.asString());
    return snapshot;
}

// Keeps the tracker's details, outputs and observation time and replaces only the state and the
// message. Calling it without a message clears the old one.
RuptelaSnapshot RuptelaSnapshot::disconnected(std::optional<QString> message) const
{
    RuptelaSnapshot copy = *this;
    copy.state = RuptelaConnectionState::disconnected;
    copy.message = std::move(message);
    return copy;
}

bool RuptelaTarget::valid() const
{
    // The anchored patterns must match the whole text: asset id "42" passes, while "0", "042" and
    // "42a" do not. The IMEI needs exactly 15 digits; its check digit is not verified.
    static const QRegularExpression assetPattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]*")));
    static const QRegularExpression imeiPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{15}")));
    return !ownerKey.isEmpty() && assetPattern.match(assetId).hasMatch() && imeiPattern.match(imei).hasMatch()
           && !assetName.trimmed().isEmpty() && (canRead || canControl);
}

RuptelaAccessException::RuptelaAccessException(const QString& message)
    : std::runtime_error(message.toStdString())
{ }

NativeRuptelaTransport::NativeRuptelaTransport(engine::BinaryMessenger* messenger)
    : m_channel(messenger ? engine::MethodChannel(QStringLiteral("vantorel/ruptela_ble"), messenger)
                          : engine::MethodChannel(QStringLiteral("vantorel/ruptela_ble")))
{ }

QCoro::Task<> NativeRuptelaTransport::disconnect(QString sessionId)
{
    auto call = m_channel.invokeMethod(QStringLiteral("disconnect"),
                                       EncodableValue(EncodableMap{{EncodableValue("sessionId"), EncodableValue(sessionId)}}));
    co_await call;
}

QCoro::Task<EncodableValue> NativeRuptelaTransport::getState()
{
    auto call = m_channel.invokeMethod(QStringLiteral("getState"));
    co_return co_await call;
}

// ---- the session -------------------------------------------------------------------------------

RuptelaSession::RuptelaSession(std::unique_ptr<RuptelaTransport> transport, QObject* parent)
    : QObject(parent)
    , m_transport(std::move(transport))
    , m_stops(std::make_shared<StopQueue>(StopQueue{m_transport, {}, false}))
{ }

// dispose() hands the open session to the stop queue while the members still exist. Clearing the
// flag then tells suspended coroutines, which hold their own copy of the pointer, not to touch
// this object again.
RuptelaSession::~RuptelaSession()
{
    dispose();
    *m_alive = false;
}

// Static, with the queue taken by value, so the coroutine frame keeps the queue and its transport
// alive without needing the session object.
QCoro::Task<> RuptelaSession::drain(std::shared_ptr<StopQueue> queue)
{
    // Set before the first await, so a stop queued meanwhile is only appended and this loop picks
    // it up; a second drain never runs beside it.
    queue->running = true;
    while (!queue->pending.isEmpty()) {
        const QString id = queue->pending.takeFirst();
        // A failure must not leave the loop: running would stay true and no later stop would be
        // sent.
        try {
            auto stopping = queue->transport->disconnect(id);
            co_await stopping;
        } catch (...) {
            // A host without the bridge, or a session the bridge already forgot: nothing to end.
        }
    }
    queue->running = false;
}

void RuptelaSession::queueStop(const QString& sessionId)
{
    m_stops->pending.append(sessionId);
    if (!m_stops->running) {
        // A QCoro task starts at once and goes on after its handle is dropped, so nothing has to
        // keep or await it.
        auto draining = drain(m_stops);
        Q_UNUSED(draining);
    }
}

// For use after an await: true only if neither the generation nor the session id has changed since
// the caller noted them.
bool RuptelaSession::current(quint64 generation, const std::optional<QString>& sessionId) const
{
    return !m_disposed && generation == m_generation && m_sessionId == sessionId;
}

void RuptelaSession::setOwner(std::optional<QString> owner)
{
    if (m_disposed || owner == m_owner)
        return;
    // Copied before the reset below, since the stop is queued last, after listeners have seen the
    // cleared state.
    const std::optional<QString> open = m_sessionId;
    ++m_generation;
    m_owner = std::move(owner);
    m_validator = nullptr;
    m_sessionId.reset();
    m_target.reset();
    ++m_targetVersion;
    m_snapshot = RuptelaSnapshot();
    emit changed();
    if (open)
        queueStop(*open);
}

// Without an owner every target is refused, because an empty optional equals no key. The snapshot
// starts again as disconnected until receive() accepts a state for the new session.
void RuptelaSession::follow(RuptelaTarget target, QString sessionId, AccessValidator validator)
{
    if (m_disposed || !target.valid() || target.ownerKey != m_owner)
        return;
    // Following the same session id again must not end it; only a different one is stopped.
    if (m_sessionId && *m_sessionId != sessionId)
        queueStop(*m_sessionId);
    ++m_generation;
    m_target = std::move(target);
    ++m_targetVersion;
    m_sessionId = std::move(sessionId);
    m_validator = std::move(validator);
    m_snapshot = RuptelaSnapshot();
    emit changed();
}

// Asks the validator whether the target may still be used. A refusal closes the session through
// invalidateAccess(), and reportError decides whether the caller gets the exception or just false.
// A stale check returns false and changes nothing.
QCoro::Task<bool> RuptelaSession::validateSelection(bool reportError)
{
    if (m_disposed || !m_target)
        co_return false;
    if (!m_validator)
        co_return true;
    const std::shared_ptr<bool> alive = m_alive;
    const quint64 generation = m_generation;
    // The newest check wins: if a second one starts while the first waits, the count goes from 1
    // to 2 and the first finds itself stale.
    const quint64 validation = ++m_validationCount;
    const quint64 targetVersion = m_targetVersion;
    const RuptelaTarget noted = *m_target;
    // The alive flag has to be tested first, because the other operands read members that are gone
    // once the session is destroyed.
    auto moved = [&] {
        return !*alive || m_disposed || generation != m_generation || validation != m_validationCount
               || targetVersion != m_targetVersion || !m_target || m_target->ownerKey != m_owner;
    };
    std::optional<RuptelaAccessException> failure;
    try {
        auto asking = m_validator(noted);
        const RuptelaTarget answer = co_await asking;
        if (moved())
            co_return false;
        // The answer may bring a new name or new rights, but it has to be the same asset with the
        // same tracker.
        if (answer.valid() && answer.ownerKey == m_owner && answer.assetId == noted.assetId && answer.imei == noted.imei) {
            // The generation stays as it is, so synchronize() still finds its session current
            // after a successful check.
            m_target = answer;
            ++m_targetVersion;
            emit changed();
            co_return true;
        }
        failure = RuptelaAccessException(QStringLiteral("This asset or its tracker changed. Select the asset again."));
    } catch (const RuptelaAccessException& error) {
        failure = error;
    } catch (...) {
        failure = RuptelaAccessException(QStringLiteral("Could not verify asset access. Select the asset again."));
    }
    // Tested again because a validator that threw skipped the check above; an old failure must not
    // close a newer session.
    if (moved())
        co_return false;
    invalidateAccess(failure->message());
    if (reportError)
        throw *failure;
    co_return false;
}

// Leaves the target in place, so the banner stays visible and the snapshot carries the message.
// Raising the generation makes running checks and status requests stale.
void RuptelaSession::invalidateAccess(const QString& message)
{
    if (m_disposed)
        return;
    const std::optional<QString> open = m_sessionId;
    m_sessionId.reset();
    ++m_generation;
    m_snapshot = m_snapshot.disconnected(message);
    emit changed();
    if (open)
        queueStop(*open);
}

void RuptelaSession::loseConnection(const QString& message)
{
    // Without an open session there is nothing to lose, and an earlier message is not overwritten.
    if (m_disposed || !m_sessionId)
        return;
    invalidateAccess(message);
}

QCoro::Task<> RuptelaSession::synchronize()
{
    const quint64 generation = m_generation;
    const std::optional<QString> open = m_sessionId;
    if (!open)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    auto checking = validateSelection(false);
    const bool allowed = co_await checking;
    if (!*alive || !allowed || !current(generation, open))
        co_return;
    // Noted just before asking. If a pushed state raises the count from 5 to 6 during the wait,
    // the answer may be older than that state and is dropped.
    const quint64 received = m_receiveCount;
    std::optional<EncodableValue> answer;
    try {
        auto asking = m_transport->getState();
        answer = co_await asking;
    } catch (...) {
    }
    // Comes before the test for a missing answer, so a failed request for an old session cannot
    // close the one that replaced it.
    if (!*alive || !current(generation, open) || received != m_receiveCount)
        co_return;
    if (!answer) {
        loseConnection(QStringLiteral("Bluetooth status is unavailable. Reconnect to refresh it."));
        co_return;
    }
    const EncodableValue* session = answer->isMap() ? member(answer->asMap(), "sessionId") : nullptr;
    if (!session || !session->isString() || session->asString() != *open) {
        loseConnection(QStringLiteral("Bluetooth disconnected. Reconnect to the selected asset."));
        co_return;
    }
    receive(*answer);
}

// States for another session, or arriving with none open, are ignored without a signal. An
// unreadable state for the open session ends it.
void RuptelaSession::receive(const EncodableValue& state)
{
    if (m_disposed || !state.isMap() || !m_sessionId || !m_target || m_target->ownerKey != m_owner)
        return;
    const EncodableValue* session = member(state.asMap(), "sessionId");
    if (!session || !session->isString() || session->asString() != *m_sessionId)
        return;
    RuptelaSnapshot snapshot;
    try {
        snapshot = RuptelaSnapshot::fromNative(state.asMap());
    } catch (const std::runtime_error&) {
        loseConnection(QStringLiteral("Could not read Bluetooth status. Reconnect to refresh it."));
        return;
    }
    ++m_receiveCount;
    const bool otherTracker = snapshot.imei && *snapshot.imei != m_target->imei;
    // A connected state has to name the expected IMEI, so one without an IMEI is a mismatch too.
    // In earlier states such as scanning, a missing IMEI is accepted.
    const bool connectedElsewhere = snapshot.state == RuptelaConnectionState::connected && snapshot.imei != m_target->imei;
    if (otherTracker || connectedElsewhere) {
        const QString open = *m_sessionId;
        m_sessionId.reset();
        ++m_generation;
        // Starts from an empty snapshot, so no details of the wrong tracker are shown beside the
        // error.
        m_snapshot = RuptelaSnapshot();
        m_snapshot.state = RuptelaConnectionState::error;
        m_snapshot.message = QStringLiteral("The connected tracker does not match the selected asset.");
        queueStop(open);
        emit changed();
        return;
    }
    m_snapshot = std::move(snapshot);
    emit changed();
}

// Emits nothing, and a second call does nothing. The stop goes on after the session is destroyed,
// because drain() holds the queue.
void RuptelaSession::dispose()
{
    if (m_disposed)
        return;
    const std::optional<QString> open = m_sessionId;
    m_disposed = true;
    ++m_generation;
    m_sessionId.reset();
    if (open) {
        m_stops->pending.append(*open);
        if (!m_stops->running) {
            auto draining = drain(m_stops);
            Q_UNUSED(draining);
        }
    }
}

QString RuptelaSession::stateText() const
{
    switch (m_snapshot.state) {
    case RuptelaConnectionState::scanning:
        return QStringLiteral("Finding Bluetooth tracker…");
    case RuptelaConnectionState::connecting:
        return QStringLiteral("Bluetooth connecting…");
    case RuptelaConnectionState::discovering:
        return QStringLiteral("Reading Bluetooth tracker…");
    case RuptelaConnectionState::connected:
        return QStringLiteral("Bluetooth connected");
    case RuptelaConnectionState::disconnected:
        return QStringLiteral("Bluetooth disconnected · Tap to reconnect");
    case RuptelaConnectionState::unavailable:
        return QStringLiteral("Bluetooth unavailable · Tap to view");
    case RuptelaConnectionState::error:
        return QStringLiteral("Bluetooth interrupted · Tap to reconnect");
    }
    // Reached only for a value outside the enum; leaving out a default case lets the compiler warn
    // about a state without text.
    return QString();
}

} // namespace vantorel
