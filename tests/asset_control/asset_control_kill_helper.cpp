// Saves asset-control view settings of two accounts one after another until it is killed. On
// stdout it says "save N" before each save and "done" once it has returned. Arguments: the
// application-support folder and the first save number.
#include "asset_control_kill_plan.h"
#include "support/helper_process.h"

#include <QCoreApplication>

#include <QCoro/QCoroTask>

namespace vantorel {
namespace {

QCoro::Task<> saveViewsForever(QString support, int first)
{
    const AssetControlPreferencesStore store([support] { return support; });
    for (int n = first;; ++n) {
        testing::sayLine("save " + QByteArray::number(n));
        auto saving =
            store.save(testing::viewKillScope(testing::viewKillAccountOf(n)), testing::viewKillPreferences(n));
        co_await saving;
        testing::sayLine("done");
    }
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    return vantorel::testing::runHelper(argc, argv, 2, "asset_control_kill_helper", [](const QStringList& given) {
        return vantorel::saveViewsForever(given[0], given[1].toInt());
    });
}
