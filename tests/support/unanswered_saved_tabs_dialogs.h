#pragma once

#include "saved_tabs/saved_tabs_dialogs.h"

namespace vantorel::testing {

/// Saved tabs dialogs that are never answered, for tests that open none.
class UnansweredSavedTabsDialogs : public SavedTabsDialogs
{
public:
    QCoro::Task<std::optional<SavedTabSet>> saveTabs(std::optional<QString>, bool, QList<SavedTabEntry>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> name(QString, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<SavedTabEntry>> editTab(std::optional<SavedTabEntry>, QUrl) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirmDeleteSet(QString) override { co_return false; }
};

} // namespace vantorel::testing
