#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace vantorel {

/// An app-wide object placed on the QML engine that shows the app under a name, so any object
/// shown by that engine (or under one that is) finds it without a chain of properties. What is
/// placed must outlive the engine's use of it; it is held weakly.
class EngineScope : public QObject
{
    Q_OBJECT

public:
    /// Places `value` under `name` for everything `engine` shows; a second placing replaces it.
    static void place(QObject& engine, const QString& name, QObject* value);
    /// What is placed under `name` on the engine of `context`, or of its nearest parent that has
    /// one; none outside an engine, or on an engine nothing was placed on.
    static QObject* find(const QObject* context, const QString& name);

private:
    EngineScope(QObject* engine, const QString& name);

    QPointer<QObject> m_value;
};

} // namespace vantorel
