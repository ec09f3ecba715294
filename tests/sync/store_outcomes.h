#pragma once

#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/task_runner.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QCoro/QCoroTask>

namespace vantorel::testing {

/// The sentence a map view store operation failed with, or "done".
template <typename T>
QCoro::Task<QString> outcomeOf(QCoro::Task<T> operation)
{
    try {
        co_await operation;
    } catch (const MapViewStorageException& error) {
        co_return error.message();
    } catch (const LiveMapFormatError& error) {
        co_return error.message();
    } catch (const NativePreferencesStateError& error) {
        co_return error.message();
    }
    co_return QStringLiteral("done");
}

/// outcomeOf() run to its end.
template <typename T>
QString messageOf(QCoro::Task<T> task)
{
    return run(outcomeOf(std::move(task)));
}

/// A file's bytes, or "missing".
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    return file.readAll();
}

} // namespace vantorel::testing
