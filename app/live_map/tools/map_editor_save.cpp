/*
 * Runs an editor's save as a coroutine, with two flags that block closing during a save and saving
 * after a close. The editor holds this object, so after the wait its pointer is tested before any
 * member is read.
 */
#include "live_map/tools/map_editor_save.h"

namespace vantorel {

bool MapEditorSave::close()
{
    if (m_closed || m_saving)
        return false;
    m_closed = true;
    return true;
}

void MapEditorSave::save(QObject* editor, Steps steps)
{
    if (m_closed || !steps.ready())
        return;
    auto running = run(editor, std::move(steps));
    Q_UNUSED(running);
}

QCoro::Task<> MapEditorSave::run(QPointer<QObject> editor, Steps steps)
{
    m_saving = true;
    steps.changed();
    auto saving = steps.request();
    const bool ok = co_await saving;
    // Gone, the editor took this object with it.
    if (!editor || m_closed)
        co_return;
    // Cleared before saved() runs, because that step may call close(), which refuses while a save
    // is running.
    m_saving = false;
    steps.changed();
    if (ok)
        steps.saved();
}

} // namespace vantorel
