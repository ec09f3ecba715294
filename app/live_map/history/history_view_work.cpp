/*
 * Runs the views' work over one loaded history and brings the results back to the UI thread.
 * start() keeps the input, moves to a new generation and launches each entry; run() makes the
 * result on the pool and queues finish(), which hands it to the view only while its generation
 * token is current and its entry still stands. Entries are found by id after a wait, because the
 * vector may have grown or shrunk meanwhile. The query methods derive their answers from the
 * entries' states.
 */
#include "live_map/history/history_view_work.h"

#include "core/debug_log.h"
#include "core/pool_task.h"

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace vantorel {

namespace {

constexpr QStringView logTag = u"[VN-HISTORY]";

} // namespace

HistoryViewWorks::HistoryViewWorks(QObject* parent)
    : QObject(parent)
{ }

HistoryViewWorks::~HistoryViewWorks() = default;

void HistoryViewWorks::add(QObject* owner, HistoryViewWork work)
{
    // The callback for failures may be left out; finish() tests it before calling.
    if (!owner || !work.make || !work.take)
        throw std::invalid_argument("A view's work needs an owner, a make and a take.");
    // Ids only count up, so a late result cannot reach an entry added after its own was dropped.
    const quint64 id = m_nextId++;
    // An entry starts as done, so with no history loaded it does not count as running.
    m_entries.push_back({id, owner, std::move(work), State::done});
    connect(owner, &QObject::destroyed, this, [this, id] { remove(id); });
    if (m_input) {
        launch(m_entries.back());
        emit changed();
    }
}

void HistoryViewWorks::drop(QObject* owner)
{
    const bool wasRunning = running();
    std::erase_if(m_entries, [owner](const Entry& e) { return e.owner == owner; });
    // The entries are gone already, so the owner's end has nothing left to remove.
    disconnect(owner, &QObject::destroyed, this, nullptr);
    if (wasRunning != running())
        emit changed();
}

void HistoryViewWorks::start(HistoryViewWorkInput input)
{
    m_input = std::move(input);
    // The generation moves before the launches, which take its current token; moved after them, it
    // would make the new results count as outdated.
    m_generation.next();
    for (Entry& e : m_entries)
        launch(e);
    emit changed();
}

void HistoryViewWorks::reset()
{
    const bool wasRunning = running();
    m_input.reset();
    m_generation.next();
    // finish() returns early for outdated tokens and never settles these states, so they are
    // settled here.
    for (Entry& e : m_entries)
        e.state = State::done;
    if (wasRunning)
        emit changed();
}

void HistoryViewWorks::launch(Entry& entry)
{
    // Needs m_input to be set: add() tests it and start() has just filled it. run() gets its own
    // copy, so a later start() can replace the member.
    entry.state = State::running;
    run(entry.id, *m_input, m_generation.current());
}

QCoro::Task<> HistoryViewWorks::run(quint64 id, HistoryViewWorkInput input, Generation::Token token)
{
    QPointer<HistoryViewWorks> self(this);
    // (Made before the wait: g++ 12 mishandles temporaries inside a co_await expression.)
    QFuture<std::shared_ptr<void>> making =
        onPool<std::shared_ptr<void>>([make = entry(id)->work.make, input] { return make(input); });
    std::shared_ptr<void> made;
    bool failed = false;
    try {
        made = co_await making;
    } catch (const std::exception& error) {
        failed = true;
        vnLog(logTag, QStringLiteral("a view's work failed: ") + exceptionTypeName(error));
    }
    // The object may be destroyed during the wait, so no member is touched before this test.
    if (!self)
        co_return;
    // A quick work may be done before the wait began; its view still takes it from the event
    // loop, after the screen has told every view of the history.
    QMetaObject::invokeMethod(
        this,
        [this, id, token, history = std::move(input.history), made = std::move(made), failed] {
            finish(id, token, history, made, failed);
        },
        Qt::QueuedConnection);
}

void HistoryViewWorks::finish(quint64 id, const Generation::Token& token, const AssetHistory& history,
                              std::shared_ptr<void> made, bool failed)
{
    Entry* done = entry(id);
    if (!token.isCurrent() || !done || !done->owner)
        return;
    if (!failed) {
        // The view may add or drop works while it takes its share: look the entry up again after.
        const std::function<void(const AssetHistory&, std::shared_ptr<void>)> take = done->work.take;
        // The function called is a copy, because the view may erase or move the entry that holds
        // the original.
        try {
            take(history, std::move(made));
        } catch (const std::exception& error) {
            failed = true;
            vnLog(logTag, QStringLiteral("a view could not take its work: ") + exceptionTypeName(error));
        }
        done = entry(id);
        // If the view called start() from its take, the entry is running again for the new history
        // and must not be marked done.
        if (!done || !token.isCurrent())
            return;
    }
    // The state is set before the view is told, so failure() already gives the sentence when the
    // callback asks.
    done->state = failed ? State::failed : State::done;
    if (failed && done->work.failed) {
        const std::function<void(const AssetHistory&)> tell = done->work.failed;
        tell(history);
    }
    emit changed();
}

HistoryViewWorks::Entry* HistoryViewWorks::entry(quint64 id)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    return found == m_entries.end() ? nullptr : &*found;
}

void HistoryViewWorks::remove(quint64 id)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (found == m_entries.end())
        return;
    const bool wasRunning = found->state == State::running;
    m_entries.erase(found);
    if (wasRunning)
        emit changed();
}

// Failed works count as finished, and with no works at all a loaded history is ready at once.
bool HistoryViewWorks::ready() const
{
    return m_input && !running();
}

bool HistoryViewWorks::running() const
{
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return e.state == State::running; });
}

QString HistoryViewWorks::progressText() const
{
    QStringList names;
    for (const Entry& e : m_entries)
        if (e.state == State::running && !names.contains(e.work.what))
            names.append(e.work.what);
    if (names.isEmpty())
        return QString();
    return QStringLiteral("Working out ") + joined(names) + QStringLiteral("…");
}

bool HistoryViewWorks::waiting(HistoryPanelType panel) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [panel](const Entry& e) { return e.state == State::running && e.work.panels.contains(panel); });
}

QStringList HistoryViewWorks::runningFor(HistoryPanelType panel) const
{
    QStringList names;
    for (const Entry& e : m_entries)
        if (e.state == State::running && e.work.panels.contains(panel) && !names.contains(e.work.what))
            names.append(e.work.what);
    return names;
}

std::optional<QString> HistoryViewWorks::failure(HistoryPanelType panel) const
{
    for (const Entry& e : m_entries)
        if (e.state == State::failed && e.work.panels.contains(panel))
            return e.work.failedText;
    return std::nullopt;
}

QString HistoryViewWorks::joined(const QStringList& names)
{
    if (names.size() <= 1)
        return names.value(0);
    // For "a", "b", "c" the first two join to "a, b" and the last follows, giving "a, b and c"; an
    // empty list has returned an empty string above.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

} // namespace vantorel
