/*
 * Holds the text of the bookmark form, bounds it while it is typed and turns it into a
 * HistoryBookmark on save. The setters cut input to the limit and signal a change, while errors
 * are worked out only in save(), which trims, checks, builds m_result and then emits
 * finished(true). cancel() clears m_result before it emits finished(false). The result is settled
 * before either signal, so a directly connected slot can read result().
 */
#include "live_map/history_replay/history_bookmark_editor_state.h"

#include "core/uuid.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QDateTime>
#include <QLocale>

namespace vantorel {

// Later initialisers read m_assetId and m_bookmark, not the moved-from parameters, so they depend
// on the order in which the class declares its members.
HistoryBookmarkEditorState::HistoryBookmarkEditorState(QString assetId, QString assetReference, QString assetName,
                                                       std::optional<HistoryBookmark> bookmark, HistoryTimeUs time,
                                                       QTimeZone zone, QObject* parent)
    : QObject(parent)
    , m_assetId(std::move(assetId))
    , m_assetLabel(history_bookmarks::assetLabel(m_assetId, assetReference, assetName))
    , m_bookmark(std::move(bookmark))
    , m_time(m_bookmark ? m_bookmark->time() : time)
    , m_zone(std::move(zone))
    , m_name(m_bookmark ? m_bookmark->title() : QStringLiteral("Location note"))
    , m_note(m_bookmark ? m_bookmark->note() : QString())
{ }

QString HistoryBookmarkEditorState::heading() const
{
    return m_bookmark ? QStringLiteral("Edit history bookmark") : QStringLiteral("Add history bookmark");
}

QString HistoryBookmarkEditorState::subtitle() const
{
    // Division truncates toward zero, so a negative remainder takes off one more to round down. A
    // time of -1 gives ms = -1 and micros = 999; 1500250 gives 1500 and 250.
    const qint64 ms = m_time / 1000 - (m_time % 1000 < 0 ? 1 : 0);
    const int micros = int(m_time - ms * 1000);
    QString when = QDateTime::fromMSecsSinceEpoch(ms, m_zone).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (micros != 0)
        when += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return m_assetLabel + QStringLiteral(" · ") + when;
}

void HistoryBookmarkEditorState::setName(const QString& name)
{
    const QString kept = validation::leadingUtf16Units(name, nameLimit());
    if (kept == m_name)
        return;
    m_name = kept;
    emit changed();
}

void HistoryBookmarkEditorState::setNote(const QString& note)
{
    const QString kept = validation::leadingUtf16Units(note, noteLimit());
    if (kept == m_note)
        return;
    m_note = kept;
    emit changed();
}

QString HistoryBookmarkEditorState::nameCounter() const
{
    return QStringLiteral("%1/%2").arg(m_name.size()).arg(nameLimit());
}

QString HistoryBookmarkEditorState::noteCounter() const
{
    return QStringLiteral("%1/%2").arg(m_note.size()).arg(noteLimit());
}

bool HistoryBookmarkEditorState::save()
{
    // Trimmed here and not in the setters, so a trailing space survives while the next word is
    // being typed.
    const QString title = m_name.trimmed();
    const QString note = m_note.trimmed();
    // The account keeps names on one line, so tabs and line breaks are refused here too.
    if (title.isEmpty())
        m_nameError = QStringLiteral("Enter a name.");
    else if (!history_bookmarks::isText(title, nameLimit())
             || !validation::isFreeText(title, validation::TextLines::Single))
        m_nameError = QStringLiteral("Use a name of up to 120 characters.");
    else
        m_nameError.clear();
    m_noteError = history_bookmarks::isText(note, noteLimit(), true)
        ? QString()
        : QStringLiteral("Use notes of up to 2,000 characters.");
    emit changed();
    if (!m_nameError.isEmpty() || !m_noteError.isEmpty())
        return false;
    try {
        // An edit keeps the bookmark's id, so the store replaces the stored entry; a new bookmark
        // gets a fresh UUID.
        m_result = HistoryBookmark(m_bookmark ? m_bookmark->id() : uuidV4(), m_assetId, m_assetLabel, m_time, title,
                                   note);
    } catch (const LiveMapFormatError&) {
        return false;
    }
    emit finished(true);
    return true;
}

void HistoryBookmarkEditorState::cancel()
{
    m_result.reset();
    emit finished(false);
}

} // namespace vantorel
