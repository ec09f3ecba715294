#pragma once

#include "saved_tabs/saved_tabs_dialogs.h"

#include <QPointer>

namespace vantorel {

class RouteStack;

/// The saved tabs dialogs as modal routes of the app's route stack; a dialog dismissed by a
/// tap outside answers as "Cancel" does.
class RoutedSavedTabsDialogs : public SavedTabsDialogs
{
public:
    /// `origin` is the platform origin the save-tabs dialog's editor checks addresses against.
    RoutedSavedTabsDialogs(RouteStack& routes, QUrl origin);

    QCoro::Task<std::optional<SavedTabSet>> saveTabs(std::optional<QString> selectedTabId, bool singleTab,
                                                     QList<SavedTabEntry> tabs) override;
    QCoro::Task<std::optional<QString>> name(QString title, QString initialName) override;
    QCoro::Task<std::optional<SavedTabEntry>> editTab(std::optional<SavedTabEntry> tab, QUrl origin) override;
    QCoro::Task<bool> confirmDeleteSet(QString setName) override;

private:
    QPointer<RouteStack> m_routes;
    QUrl m_origin;
};

} // namespace vantorel
