/*
 * Stores app-wide objects in named direct children of the QML engine and finds them by walking up
 * a context's parents to the first engine.
 */
#include "navigation/engine_scope.h"

#include <QQmlEngine>

namespace vantorel {

EngineScope::EngineScope(QObject* engine, const QString& name)
    : QObject(engine)
{
    setObjectName(name);
}

void EngineScope::place(QObject& engine, const QString& name, QObject* value)
{
    auto* scope = engine.findChild<EngineScope*>(name, Qt::FindDirectChildrenOnly);
    if (!scope)
        scope = new EngineScope(&engine, name);
    scope->m_value = value;
}

QObject* EngineScope::find(const QObject* context, const QString& name)
{
    for (const QObject* at = context; at; at = at->parent()) {
        const QObject* engine = qmlEngine(at);
        if (!engine && qobject_cast<const QQmlEngine*>(at))
            engine = at;
        if (!engine)
            continue;
        const auto* scope = engine->findChild<EngineScope*>(name, Qt::FindDirectChildrenOnly);
        // The first engine found decides: a missing name there gives null without looking further
        // up.
        return scope ? scope->m_value.data() : nullptr;
    }
    return nullptr;
}

} // namespace vantorel
