#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// One account's synchronised tab sets as the saved tabs store talks to the account sync: the
/// entries of kind "tabset", keyed by set id, with the set's JSON as value.
class SavedTabsSync
{
public:
    struct Entry
    {
        QString key;
        bool deleted = false;
        /// None exactly for a deletion.
        std::optional<Json> value;
    };

    virtual ~SavedTabsSync() = default;

    /// Closed engines refuse every further step.
    virtual bool isClosed() const = 0;
    /// The origin, "|" and the decimal user id of the account the engine serves.
    virtual QString accountNamespace() const = 0;
    /// Offers sets that existed before sync; each is taken at most once.
    virtual QCoro::Task<> importLegacyBatch(QList<Entry> sets) = 0;
    /// Queues local changes of sets in one batch.
    virtual QCoro::Task<> applyChanges(QList<Entry> changes) = 0;
    /// One sync round, or the one already running; its failure shows in the engine's state.
    virtual QCoro::Task<> refresh() = 0;
    /// The current sets, without deletions, in the engine's order.
    virtual QCoro::Task<QList<Entry>> entries() = 0;
};

} // namespace vantorel
