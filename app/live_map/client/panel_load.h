#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_exception.h"

#include <QPointer>
#include <QString>
#include <QStringView>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class LiveMapApi;

/// What an inspector page reads with: the platform client, the asset and the signed-in user.
struct PanelInputs
{
    QPointer<LiveMapApi> api;
    LiveMapAsset asset;
    std::optional<QString> websiteUserId;

    /// For the same platform client, asset, client and user only the newer record is kept and
    /// false comes back: nothing needs reading again. Otherwise `inputs` becomes the new ones.
    static bool update(std::optional<PanelInputs>& inputs, LiveMapApi* api, const LiveMapAsset& asset,
                       std::optional<QString> websiteUserId);
};

/// The sentences a page shows when its read fails.
struct PanelFailureTexts
{
    /// Any failure that has no sentence of its own.
    QStringView loadFailed;
    /// Shown for a failure that needs a new sign-in; without it, that failure's own sentence.
    std::optional<QStringView> signIn;
    /// Shown for a platform answer of 404; without it, that failure's own sentence.
    std::optional<QStringView> notFound = std::nullopt;
};

/// Whether an inspector page is in front: shown by its host, the app in the foreground and the
/// page's context still current. Each setter tells whether the page came to the front (it
/// loads) or left it (it drops what runs and what it shows).
class PanelFront
{
public:
    enum class Change {
        /// The condition already had that value.
        unchanged,
        /// It changed, and the page stayed where it was.
        stayed,
        entered,
        left,
    };
    struct Conditions
    {
        bool shown = false;
        bool foreground = true;
        bool current = true;
    };

    PanelFront() = default;
    explicit PanelFront(Conditions conditions)
        : m_conditions(conditions)
    {
    }

    bool inFront() const { return m_conditions.shown && m_conditions.foreground && m_conditions.current; }
    const Conditions& conditions() const { return m_conditions; }

    Change setShown(bool shown) { return set(m_conditions.shown, shown); }
    /// Only the resumed app counts as the foreground.
    Change setForeground(bool foreground) { return set(m_conditions.foreground, foreground); }
    Change setCurrent(bool current) { return set(m_conditions.current, current); }

private:
    Change set(bool& condition, bool value)
    {
        if (condition == value)
            return Change::unchanged;
        const bool was = inFront();
        condition = value;
        if (was == inFront())
            return Change::stayed;
        return was ? Change::left : Change::entered;
    }

    Conditions m_conditions;
};

/// The load state of one inspector page: whether a read runs, the sentence of the last failure,
/// whether the page is in front, and the generation that drops answers of a read that went stale
/// (inputs changed, page hidden, a newer read, the page gone).
class PanelLoad
{
public:
    PanelLoad() = default;
    explicit PanelLoad(PanelFront front)
        : m_front(front)
    {
    }
    PanelLoad(const PanelLoad&) = delete;
    PanelLoad& operator=(const PanelLoad&) = delete;
    ~PanelLoad() { *m_alive = false; }

    bool loading() const { return m_loading; }
    bool active() const { return m_front.inFront(); }
    quint64 generation() const { return m_generation; }
    /// The read of `generation` is the last one and the page is still in front.
    bool current(quint64 generation) const { return active() && generation == m_generation; }
    QString error() const { return m_error.value_or(QString()); }
    bool failed() const { return m_error.has_value(); }

    /// The page's tab is in front (or not); false when nothing changed.
    bool setActive(bool active) { return m_front.setShown(active) != PanelFront::Change::unchanged; }
    PanelFront::Change setShown(bool shown) { return m_front.setShown(shown); }
    PanelFront::Change setForeground(bool foreground) { return m_front.setForeground(foreground); }
    /// A new read: its generation; the last failure is forgotten.
    quint64 start()
    {
        m_loading = true;
        m_error.reset();
        return ++m_generation;
    }
    /// What runs is dropped; true when a read was running (the page then tells its view).
    bool drop()
    {
        ++m_generation;
        const bool was = m_loading;
        m_loading = false;
        return was;
    }
    /// What runs and the last failure are forgotten.
    void reset()
    {
        drop();
        m_error.reset();
    }
    void finish() { m_loading = false; }
    void fail(QString sentence)
    {
        m_loading = false;
        m_error = std::move(sentence);
    }

    /// True once the read of `generation` went stale; safe to call after the page is gone.
    std::function<bool()> staleCheck(quint64 generation) const
    {
        return [this, alive = m_alive, generation] { return !*alive || !current(generation); };
    }

    /// The sentence for `failure`, or none when the read went stale (also while `onError` ran).
    /// A LiveMapException goes to `onError` first; `FormatError` (a reply that does not hold)
    /// shows its own sentence.
    template <typename FormatError>
    static std::optional<QString> failureSentence(std::exception_ptr failure, const PanelFailureTexts& texts,
                                                  const std::function<void(const LiveMapException&)>& onError,
                                                  const std::function<bool()>& stale)
    {
        if (stale())
            return std::nullopt;
        QString message = texts.loadFailed.toString();
        try {
            std::rethrow_exception(failure);
        } catch (const LiveMapException& error) {
            if (onError)
                onError(error);
            if (stale())
                return std::nullopt;
            if (error.needsSignIn() && texts.signIn)
                message = texts.signIn->toString();
            else if (error.statusCode() == 404 && texts.notFound)
                message = texts.notFound->toString();
            else
                message = error.message();
        } catch (const FormatError& error) {
            message = QString::fromUtf8(error.what());
        } catch (...) {
        }
        return message;
    }

private:
    bool m_loading = false;
    PanelFront m_front;
    quint64 m_generation = 0;
    std::optional<QString> m_error;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vantorel
