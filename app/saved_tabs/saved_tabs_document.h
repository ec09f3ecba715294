#pragma once

#include "core/json.h"
#include "desktop/saved_tab_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// A named, ordered set of saved pages, with the tab to focus when it opens.
struct SavedTabSet
{
    QString id;
    QString name;
    QList<SavedTabEntry> tabs;
    std::optional<QString> selectedTabId;

    /// Reads the form; throws WorkspaceFormatException with the sentence of the fault.
    static SavedTabSet fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const SavedTabSet&) const = default;
};

/// Every tab set of one account, with the set that opens at start-up.
struct SavedTabsDocument
{
    QList<SavedTabSet> sets;
    std::optional<QString> startupSetId;

    static SavedTabsDocument fromJson(const Json& json);
    Json toJson() const;
    /// The set with `id`, or none.
    std::optional<SavedTabSet> set(const QString& id) const;

    bool operator==(const SavedTabsDocument&) const = default;
};

/// The tabs the web workspace offers for saving: fresh entries, the focused one, and how many
/// open tabs could not be saved.
struct SavedTabsSnapshot
{
    QList<SavedTabEntry> tabs;
    std::optional<QString> selectedTabId;
    int skipped = 0;
};

} // namespace vantorel
