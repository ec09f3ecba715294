#pragma once

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

namespace vantorel {

/// The save of a map tool's editor and whether the editor is closed: a save starts on an open
/// editor only; while it runs the editor does not close, and once the platform took it the
/// editor closes, unless the editor went away meanwhile.
class MapEditorSave
{
public:
    struct Steps
    {
        /// Asked only of an open editor: allowed, not busy, its fields checked.
        std::function<bool()> ready;
        /// Told when the save starts and when it answered.
        std::function<void()> changed;
        /// The platform's request; true when it took the save.
        std::function<QCoro::Task<bool>()> request;
        /// After a save the platform took.
        std::function<void()> saved;
    };

    bool saving() const { return m_saving; }
    bool closed() const { return m_closed; }
    /// Marks the editor closed; false when it already was, or while a save runs.
    bool close();
    /// Saves `editor`, which holds this, when it is open and ready.
    void save(QObject* editor, Steps steps);

private:
    QCoro::Task<> run(QPointer<QObject> editor, Steps steps);

    bool m_saving = false;
    bool m_closed = false;
};

} // namespace vantorel
