#pragma once

#include "core/generation.h"
#include "desktop/native_tab_requests.h"
#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace vantorel {

/// What a view's work reads: the loaded history, the window it was loaded for, and where the
/// screen opens it (the replay's first time and the record the opening cursor chose).
struct HistoryViewWorkInput
{
    AssetHistory history;
    AssetHistoryWindow window;
    std::optional<HistoryTimeUs> replayTime;
    std::optional<qsizetype> selectedRecord;
};

/// What one view works out of each loaded history before it can show it. `make` reads only its
/// input and runs on the thread pool; `take` gets what it made on the UI thread, for the
/// history it was made of.
struct HistoryViewWork
{
    /// Its name in the progress sentence while it runs ("the usage graph").
    QString what;
    /// Shown in place of the views that wait for it when `make` throws.
    QString failedText;
    /// The views that wait for it; none: only the screen's own controls do (the replay bar).
    QList<HistoryPanelType> panels;
    std::function<std::shared_ptr<void>(const HistoryViewWorkInput&)> make;
    std::function<void(const AssetHistory&, std::shared_ptr<void>)> take;
    /// Told on the UI thread, for the history it was made of, when `make` or `take` throws;
    /// optional.
    std::function<void(const AssetHistory&)> failed;

    /// A work whose `make` returns a `Result` that `take` is handed.
    template <typename Result, typename Make, typename Take>
    static HistoryViewWork of(QString what, QString failedText, QList<HistoryPanelType> panels, Make make, Take take)
    {
        HistoryViewWork work{std::move(what), std::move(failedText), std::move(panels), {}, {}, {}};
        work.make = [make = std::move(make)](const HistoryViewWorkInput& input) -> std::shared_ptr<void> {
            if constexpr (std::is_invocable_v<Make&, const HistoryViewWorkInput&>)
                return std::make_shared<Result>(make(input));
            else
                return std::make_shared<Result>(make(input.history));
        };
        work.take = [take = std::move(take)](const AssetHistory& history, std::shared_ptr<void> made) {
            take(history, std::move(*std::static_pointer_cast<Result>(made)));
        };
        return work;
    }
};

/// The views' work over the history a screen shows: every work runs on the thread pool as soon
/// as the history is read (the route already shows), side by side, and each view takes its
/// result as it comes back to the UI thread, so a quick view shows while a slow one is still
/// being worked out. A work that fails leaves its sentence to its views and the others going;
/// a new history or a reset drops every result still to come.
class HistoryViewWorks : public QObject
{
    Q_OBJECT
    /// A history is worked out and no work of it is still running.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    /// "Working out the events, the usage graph and the data list…" while any runs, else empty.
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)

public:
    explicit HistoryViewWorks(QObject* parent = nullptr);
    ~HistoryViewWorks() override;

    /// Adds the work of `owner`'s view: it runs at once for the history being worked out, if
    /// any, and for each history after it, until `owner` goes.
    void add(QObject* owner, HistoryViewWork work);
    /// Drops every work of `owner`; their results still to come reach nothing.
    void drop(QObject* owner);
    /// Works out every view's share of the input's history; what ran for the one before is
    /// dropped.
    void start(HistoryViewWorkInput input);
    /// No history: nothing runs, and what still runs is dropped.
    void reset();

    bool ready() const;
    bool running() const;
    QString progressText() const;
    /// Whether a work that `panel` waits for still runs.
    bool waiting(HistoryPanelType panel) const;
    /// The names of the running works `panel` waits for, in the order they were added.
    QStringList runningFor(HistoryPanelType panel) const;
    /// The sentence of the first failed work that `panel` waits for.
    std::optional<QString> failure(HistoryPanelType panel) const;

    /// "the a", "the a and the b", "the a, the b and the c".
    static QString joined(const QStringList& names);

signals:
    void changed();

private:
    enum class State {
        running,
        done,
        failed
    };
    struct Entry
    {
        quint64 id = 0;
        QPointer<QObject> owner;
        HistoryViewWork work;
        State state = State::done;
    };

    QCoro::Task<> run(quint64 id, HistoryViewWorkInput input, Generation::Token token);
    void finish(quint64 id, const Generation::Token& token, const AssetHistory& history, std::shared_ptr<void> made,
                bool failed);
    void launch(Entry& entry);
    Entry* entry(quint64 id);
    void remove(quint64 id);

    std::vector<Entry> m_entries;
    quint64 m_nextId = 1;
    std::optional<HistoryViewWorkInput> m_input;
    Generation m_generation;
};

} // namespace vantorel
