#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vantorel {

/// The local back step a native screen publishes with its tab: its label, the step (answers
/// true when it did one) and whether it stays inside the screen. Two actions are the same
/// when label, flag and the very same handler agree.
struct NativeWorkspaceBackAction
{
    using Handler = std::function<QCoro::Task<bool>()>;

    QString label;
    std::shared_ptr<const Handler> onBack;
    bool local = false;

    friend bool operator==(const NativeWorkspaceBackAction& a, const NativeWorkspaceBackAction& b)
    {
        return a.label == b.label && a.onBack == b.onBack && a.local == b.local;
    }
};

} // namespace vantorel
