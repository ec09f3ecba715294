#pragma once

// The view settings that the kill helper saves and the test expects back: save n goes to one of
// two accounts and is a function of n alone, so a loaded document tells which save wrote it and
// whether every member of that save is there.

#include "asset_control/asset_control_view_preferences.h"

#include <QString>
#include <QUrl>

namespace vantorel::testing {

inline constexpr int viewKillAccounts = 2;

inline AssetControlPreferencesScope viewKillScope(int account)
{
    return AssetControlPreferencesScope(QUrl(QStringLiteral("https://fleet.example")), QString::number(7 + account));
}

/// The account that save n writes.
inline int viewKillAccountOf(int n)
{
    return n % viewKillAccounts;
}

inline AssetControlViewPreferences viewKillPreferences(int n)
{
    static const char* const sorts[] = {"reference", "-name", "client", "-customer", "site", "-device", "status"};
    AssetControlViewPreferences::Fields fields;
    fields.sort = QString::fromLatin1(sorts[n % 7]);
    fields.category = n % 3 == 0 ? QStringLiteral("uncategorised") : QString::number(1000 + n);
    fields.status = assetControlStatuses[std::size_t(n % 4)];
    // The scope names the save.
    fields.scopeType = n % 2 == 0 ? QStringLiteral("client") : QStringLiteral("site");
    fields.scopeId = QString::number(n + 1);
    fields.visibility = n % 5 == 0 ? AssetControlHierarchyVisibility()
                                   : AssetControlHierarchyVisibility({QString::number(n % 5)}, n % 2 == 0, n % 3 == 0);
    fields.tableView = n % 2 == 1;
    fields.showInspector = n % 3 == 1;
    fields.hierarchyVisible = n % 4 != 1;
    fields.compactCards = n % 5 == 1;
    fields.compactTable = n % 6 == 1;
    fields.favouritesOnly = n % 7 == 1;
    for (int i = 0; i < n % 8; ++i)
        fields.tableColumns.append(assetControlFleetColumns[std::size_t((n + i) % 7)]);
    fields.hierarchyWidth = n % 4 == 0 ? std::nullopt : std::optional<double>(220 + n % 301);
    static const char* const modes[] = {"tree", "columns", "list", "categories"};
    fields.hierarchyMode = QString::fromLatin1(modes[n % 4]);
    fields.listSplit = n % 3 == 0 ? std::nullopt : std::optional<double>((20 + n % 61) / 100.0);
    fields.pageListWidth = n % 5 == 0 ? std::nullopt : std::optional<double>(260 + n % 381);
    return AssetControlViewPreferences(fields);
}

/// The save whose settings these are, or -1.
inline int viewKillSaveOf(const AssetControlViewPreferences& preferences)
{
    const std::optional<QString>& id = preferences.fields().scopeId;
    return id ? id->toInt() - 1 : -1;
}

} // namespace vantorel::testing
