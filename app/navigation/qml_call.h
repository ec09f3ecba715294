#pragma once

#include <QJSEngine>
#include <QObject>
#include <QString>

#include <exception>

namespace vantorel {

/// Runs a call that a view made. A C++ exception must not cross the QML engine, so a failure
/// becomes a JavaScript error of the calling engine (or a warning without one) and the call
/// gives its type's empty value.
template <typename Call>
auto callFromQml(QObject* owner, Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const std::exception& error) {
        if (QJSEngine* engine = qjsEngine(owner))
            engine->throwError(QString::fromUtf8(error.what()));
        else
            qWarning("%s", error.what());
        return decltype(call())();
    }
}

} // namespace vantorel
