#pragma once

#include "live_map/client/live_map_exception.h"

#include <QPointer>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class LiveMapApi;

/// The embedded mode of an inspector tab that asset control hosts: a load is pinned to the
/// session it starts under and checked against it after its reads; hidden, the tab is paused,
/// its answer kept out of sight, and back in front it shows it again only once a fresh read of
/// the session finds the one the answer was loaded under.
class EmbeddedPanelSession
{
public:
    struct Texts
    {
        /// The failure of a load or a check that found another session.
        QStringView accountChanged;
        /// Shown when the check failed with no sentence of its own.
        QStringView accountUnverified;
    };

    /// What a paused tab does once the check on coming back to the front is done; none of it
    /// runs when the check went stale.
    struct Resume
    {
        /// The same session: the kept answer shows again.
        std::function<void()> shown;
        /// Not confirmed: the tab drops its answer and shows `sentence`.
        std::function<void(QString sentence)> failed;
        /// Then every LiveMapException that failed the check; optional.
        std::function<void(const LiveMapException&)> onError;
    };

    explicit EmbeddedPanelSession(Texts texts)
        : m_texts(texts)
    {
    }

    bool embedded() const { return m_embedded; }
    /// False when it already was.
    bool setEmbedded(bool embedded);
    /// Whether a kept answer shows: unless embedded, always; embedded, only while the tab is in
    /// front with its session confirmed.
    bool shows(bool inFront) const { return !m_embedded || (inFront && m_verified); }

    /// Hidden while embedded: the answer stays, out of sight until `resume` confirms its session.
    void pause() { m_verified = false; }
    /// Embedded with an answer kept under a session: coming to the front, `resume` it.
    bool resumable(bool kept) const { return m_embedded && kept && m_session.has_value(); }
    /// Reads the session again and compares it with the kept answer's; `stale` is asked after
    /// the wait (it must cover the tab going away).
    QCoro::Task<> resume(QPointer<LiveMapApi> api, std::function<bool()> stale, Resume then);

    /// A load starts: embedded, the session it is pinned to; none otherwise, or when the read
    /// went stale. A quiet reload under another session than the kept answer's fails.
    QCoro::Task<std::optional<QString>> pin(QPointer<LiveMapApi> api, bool quiet, std::function<bool()> stale) const;
    /// After a load's reads: the session is still `pinned`, else it fails.
    QCoro::Task<> confirm(QPointer<LiveMapApi> api, std::optional<QString> pinned, std::function<bool()> stale) const;
    /// The load's answer shows, under `pinned`.
    void loaded(std::optional<QString> pinned)
    {
        m_session = std::move(pinned);
        m_verified = true;
    }

    /// The answer was dropped: its session is forgotten.
    void dropSession() { m_session.reset(); }
    /// Also counts the tab as confirmed: nothing is kept out of sight.
    void forget()
    {
        m_session.reset();
        m_verified = true;
    }

private:
    Texts m_texts;
    bool m_embedded = false;
    /// The session the kept answer was loaded under.
    std::optional<QString> m_session;
    bool m_verified = true;
};

} // namespace vantorel
