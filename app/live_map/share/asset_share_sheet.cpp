/*
 * Drives the share link sheet: an action sets m_working, starts a coroutine on NativeAssetShareApi
 * and comes back through endWork, which clears the flag and reports a failure. Two guards deal
 * with results that arrive late. m_alive is shared with the coroutines and tells them whether this
 * object still exists; m_generation rises when private data is cleared or the sheet closes, so
 * older results are dropped. showAssetShareSheet ties the state to a route and starts the first
 * refresh.
 */
#include "live_map/share/asset_share_sheet.h"

#include "core/clock.h"
#include "core/isolated_text.h"
#include "live_map/canvas/map_glass.h"
#include "live_map/client/live_map_exception.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QVariantMap>

namespace vantorel {

namespace {

// Converts to the viewer's time zone first, so a UTC instant late in the evening may show the next
// day's date.
QString dateTime(const QDateTime& instant)
{
    const QDateTime local = instant.toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

// The custom window starts as the last seven days, kept in local time because the pickers work in
// local time.
AssetShareSheetState::AssetShareSheetState(NativeAssetShareApi api, QString assetLine, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_assetLine(std::move(assetLine))
    , m_clock(clock)
{
    const QDateTime now = m_clock.now().toLocalTime();
    m_customStart = now.addSecs(-7 * 24 * 3600);
    m_customEnd = now;
}

// Running coroutines hold their own reference to the flag behind m_alive, so they can still read
// it after this object is gone and then leave the members alone.
AssetShareSheetState::~AssetShareSheetState()
{
    *m_alive = false;
    ++m_generation;
}

// The order matters: a position here is the window index, which generate uses to look up
// windowDays, with Custom last.
QStringList AssetShareSheetState::windowLabels()
{
    return {QStringLiteral("Last day"), QStringLiteral("Last week"), QStringLiteral("Last month"),
            QStringLiteral("Custom")};
}

QStringList AssetShareSheetState::expiryLabels()
{
    QStringList out;
    for (int days : expiryDays)
        out.append(QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days")));
    return out;
}

// The range test keeps m_windowIndex fit for the array lookup in generate; a refused or unchanged
// index emits nothing.
void AssetShareSheetState::setWindowIndex(int index)
{
    if (!canAct() || index < 0 || index > customWindow || index == m_windowIndex)
        return;
    m_windowIndex = index;
    emit changed();
}

void AssetShareSheetState::setExpiryIndex(int index)
{
    if (!canAct() || index < 0 || index >= int(std::size(expiryDays)) || index == m_expiryIndex)
        return;
    m_expiryIndex = index;
    emit changed();
}

// Keeps the text as typed, outer spaces included; generate trims it and validate checks its
// length.
void AssetShareSheetState::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit changed();
}

// Revoked is tested first, and a link that is neither revoked nor valid counts as expired. A valid
// link seen once reads "Active · 1 view"; a count of 0 gives "0 views".
QString AssetShareSheetState::linkState(const AssetShareLink& link)
{
    const QString state = link.revoked ? QStringLiteral("Revoked")
        : link.valid                   ? QStringLiteral("Active")
                                       : QStringLiteral("Expired");
    return state + QStringLiteral(" · ") + QString::number(link.viewCount)
        + (link.viewCount == 1 ? QStringLiteral(" view") : QStringLiteral(" views"));
}

// Copying needs a valid link, but revoking only one that is not yet revoked, so an expired link
// can still be revoked.
QVariantList AssetShareSheetState::linksForView() const
{
    QVariantList out;
    for (const AssetShareLink& link : m_links)
        out.append(QVariantMap{
            {QStringLiteral("token"), link.token},
            {QStringLiteral("label"), link.label.isEmpty() ? QStringLiteral("No label") : link.label},
            {QStringLiteral("state"), linkState(link)},
            {QStringLiteral("history"),
             QStringLiteral("History: ") + dateTime(link.windowStart) + QStringLiteral(" – ") + dateTime(link.windowEnd)},
            {QStringLiteral("expires"), QStringLiteral("Expires: ") + dateTime(link.expiresAt)},
            {QStringLiteral("url"), link.url.toString()},
            {QStringLiteral("canCopy"), link.valid},
            {QStringLiteral("canRevoke"), !link.revoked}});
    return out;
}

QString AssetShareSheetState::customStartText() const
{
    return QStringLiteral("Start: ") + dateTime(m_customStart);
}

QString AssetShareSheetState::customEndText() const
{
    return QStringLiteral("End: ") + dateTime(m_customEnd);
}

QDate AssetShareSheetState::pickerLastDate() const
{
    return m_clock.now().toLocalTime().date();
}

// A stored time later than now opens the picker on today, so it never starts beyond
// pickerLastDate.
QDate AssetShareSheetState::pickerDate(bool start) const
{
    const QDateTime value = start ? m_customStart : m_customEnd;
    return value > m_clock.now() ? pickerLastDate() : value.toLocalTime().date();
}

int AssetShareSheetState::pickerHour(bool start) const
{
    return (start ? m_customStart : m_customEnd).toLocalTime().time().hour();
}

int AssetShareSheetState::pickerMinute(bool start) const
{
    return (start ? m_customStart : m_customEnd).toLocalTime().time().minute();
}

QVariantMap AssetShareSheetState::pickerStartsAt(bool start) const
{
    const QDate date = pickerDate(start);
    return {{QStringLiteral("year"), date.year()},       {QStringLiteral("month"), date.month()},
            {QStringLiteral("day"), date.day()},         {QStringLiteral("hour"), pickerHour(start)},
            {QStringLiteral("minute"), pickerMinute(start)}, {QStringLiteral("lastYear"), pickerLastDate().year()}};
}

bool AssetShareSheetState::pickCustomParts(bool start, int year, int month, int day, int hour, int minute)
{
    return pickCustom(start, QDate(year, month, day), hour, minute);
}

// Only the date is held to today, so a later hour of today is accepted here and refused by
// validate when the link is generated. On refusal the stored time and the message stay as they
// were.
bool AssetShareSheetState::pickCustom(bool start, QDate date, int hour, int minute)
{
    if (!canAct() || !date.isValid() || date < QDate(1970, 1, 1) || date > pickerLastDate())
        return false;
    // An hour of 24 or a minute of 60 makes the time invalid.
    const QTime time(hour, minute);
    if (!time.isValid())
        return false;
    // For a skipped time such as 02:30 on a day when clocks jump from 02:00 to 03:00, Qt may give
    // an invalid value or a shifted one; the test below catches both.
    const QDateTime value(date, time, Qt::LocalTime);
    // A local time skipped by daylight saving does not exist.
    if (!value.isValid() || value.date() != date || value.time() != time)
        return false;
    // The order of start and end is left to generate.
    (start ? m_customStart : m_customEnd) = value;
    m_message.reset();
    emit changed();
    return true;
}

// Raising the generation belongs to the clearing: without it, a list still on its way would fill
// m_links again after the data was removed.
void AssetShareSheetState::clearPrivateData()
{
    ++m_generation;
    m_links.clear();
    m_created.reset();
    m_copied.reset();
    m_loaded = false;
}

// Leaving the front clears links and tokens from memory and view and puts hiddenNotice in their
// place. Other changes only emit changed; no refresh is started here.
void AssetShareSheetState::follow(PanelFront::Change change)
{
    if (change == PanelFront::Change::unchanged)
        return;
    if (change == PanelFront::Change::left && !m_closed) {
        clearPrivateData();
        m_message = hiddenNotice;
    }
    emit changed();
}

void AssetShareSheetState::setActive(bool active)
{
    follow(m_front.setCurrent(active));
}

void AssetShareSheetState::setVisible(bool visible)
{
    follow(m_front.setShown(visible));
}

void AssetShareSheetState::setForeground(bool foreground)
{
    follow(m_front.setForeground(foreground));
}

// Can run twice for one sheet, from the sign-in callback and again from Route::finished; the
// second run does no more than raise the generation. It emits nothing, and coroutines that see
// m_closed end without a signal.
void AssetShareSheetState::close()
{
    m_closed = true;
    m_confirming = false;
    ++m_generation;
    m_onSignInRequired = {};
}

// Clears the private data for every kind of failure, then picks the message by exception type.
// Clearing raises the generation, so callers must compare theirs before calling this.
void AssetShareSheetState::report(const std::exception_ptr& failure)
{
    clearPrivateData();
    bool signIn = false;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        m_message = error.message();
        // A refusal for lack of permission or sign-in blocks the sheet and also withdraws the hint
        // that a link may have been created.
        if (error.statusCode() == 403 || error.needsSignIn()) {
            m_blocked = true;
            m_mayHaveBeenCreated = false;
        }
        signIn = error.needsSignIn();
    } catch (const std::invalid_argument& error) {
        const QString text = QString::fromUtf8(error.what());
        m_message = text.isEmpty() ? invalidWindow : text;
    } catch (...) {
        m_message = genericFailure;
    }
    emit changed();
    // The callback is moved out of the member before it runs, because it calls close, which
    // empties m_onSignInRequired and would otherwise destroy the function while it executes.
    // Nothing here touches the object afterwards.
    if (signIn) {
        // Once: the sheet closes through it.
        if (std::function<void()> callback = std::exchange(m_onSignInRequired, {}))
            callback();
    }
}

// m_working and m_message are set before the coroutine starts, since a QCoro task runs at once up
// to its first real wait. If it fails straight away, endWork has already cleared the flag and set
// the message by the time runRefresh returns, and later assignments would undo that.
void AssetShareSheetState::refresh()
{
    if (!canAct())
        return;
    m_working = true;
    m_message.reset();
    emit changed();
    auto running = runRefresh(m_generation);
    // Dropping the task does not stop it; the coroutine runs on by itself and reports through
    // endWork.
    Q_UNUSED(running);
}

QCoro::Task<> AssetShareSheetState::runRefresh(quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        auto listing = m_api.list();
        QList<AssetShareLink> links = co_await listing;
        // alive has to be tested first, because current belongs to an object that may no longer
        // exist.
        if (*alive && current(generation)) {
            m_links = std::move(links);
            m_loaded = true;
            // A full list shows whether an unconfirmed creation went through, so the hint is no
            // longer needed.
            m_mayHaveBeenCreated = false;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || m_closed)
        co_return;
    endWork(generation, failure);
}

// m_working is cleared whatever the generation, as the work has ended either way. A failure from
// an older generation is dropped: if work began at 4 and the panel was left, making it 5, only
// changed is emitted.
void AssetShareSheetState::endWork(quint64 generation, const std::exception_ptr& failure)
{
    m_working = false;
    if (failure && generation == m_generation)
        report(failure);
    else
        emit changed();
}

// Failures travel to the awaiting coroutine and are reported there; m_loaded and the flags stay
// untouched.
QCoro::Task<> AssetShareSheetState::readLinksAgain(quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto listing = m_api.list();
    QList<AssetShareLink> links = co_await listing;
    if (*alive && current(generation))
        m_links = std::move(links);
}

void AssetShareSheetState::generate()
{
    if (!canGenerate())
        return;
    // One reading of the clock serves as the end of a preset window and as the limit in validate,
    // so that end equals now and passes. create validates once more against the client's own
    // clock.
    const QDateTime now = m_clock.now();
    // AssetShareDraft has no default constructor; the optional lets it be built inside the try and
    // used after it.
    std::optional<AssetShareDraft> draft;
    try {
        const QDateTime end = custom() ? m_customEnd.toUTC() : now;
        const QDateTime start = custom() ? m_customStart.toUTC()
                                         : now.addSecs(-qint64(windowDays[m_windowIndex]) * 24 * 3600);
        draft.emplace(start, end, expiryDays[m_expiryIndex], m_label.trimmed());
        draft->validate(now);
    } catch (const std::invalid_argument& refusal) {
        // A refused draft leaves the last created link and the copied mark in place, because they
        // are reset only once work starts.
        const QString text = QString::fromUtf8(refusal.what());
        m_message = text.isEmpty() ? invalidWindow : text;
        emit changed();
        return;
    }
    m_working = true;
    m_message.reset();
    m_created.reset();
    m_copied.reset();
    emit changed();
    auto running = runGenerate(m_generation, std::move(*draft));
    Q_UNUSED(running);
}

QCoro::Task<> AssetShareSheetState::runGenerate(quint64 generation, AssetShareDraft draft)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    bool confirmed = false;
    try {
        auto creating = m_api.create(std::move(draft));
        AssetShareCreated created = co_await creating;
        // Set before the list is read again, so that a failure of that reading is not taken for an
        // unconfirmed creation.
        confirmed = true;
        if (*alive && current(generation)) {
            m_created = std::move(created);
            emit changed();
            auto reading = readLinksAgain(generation);
            co_await reading;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || m_closed)
        co_return;
    // Unconfirmed, the link may exist on the platform all the same.
    if (failure && generation == m_generation && !confirmed)
        m_mayHaveBeenCreated = true;
    // Comes after the flag is set, because report takes the flag back for a 403 or a needed
    // sign-in.
    endWork(generation, failure);
}

// The generation is noted before the clipboard is used, so a sheet cleared in the meantime does
// not get a copied mark.
void AssetShareSheetState::copy(const QString& url)
{
    if (!canAct() || url.isEmpty())
        return;
    const quint64 generation = m_generation;
    bool copied = false;
    if (m_clipboard) {
        copied = m_clipboard(url);
    } else if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(url);
        // setText returns no result, so the text is read back to learn whether the copy worked.
        copied = clipboard->text() == url;
    }
    if (m_closed)
        return;
    if (!copied)
        m_message = copyFailure;
    else if (current(generation))
        m_copied = url;
    emit changed();
}

namespace {

// The pointer leads into the list and is good only until that list changes; null for an unknown
// token.
const AssetShareLink* linkOf(const QList<AssetShareLink>& links, const QString& token)
{
    const auto found =
        std::find_if(links.begin(), links.end(), [&](const AssetShareLink& link) { return link.token == token; });
    return found == links.end() ? nullptr : &*found;
}

} // namespace

// Only opens the question; nothing is sent yet. The token is not stored, so answerRevoke must be
// given the same one.
bool AssetShareSheetState::beginRevoke(const QString& token)
{
    const AssetShareLink* link = linkOf(m_links, token);
    if (!canAct() || !link || link->revoked)
        return false;
    m_confirming = true;
    // Ties the question to the list it was asked about; if that list is cleared before the answer,
    // the generations differ and a yes revokes nothing.
    m_revokeGeneration = m_generation;
    emit changed();
    return true;
}

// An unknown token or an empty label falls back to "this link".
QString AssetShareSheetState::revokeQuestion(const QString& token) const
{
    const AssetShareLink* link = linkOf(m_links, token);
    const QString who = !link || link->label.isEmpty()
        ? QStringLiteral("this link")
        : QStringLiteral("\u201C") + isolatedText(link->label) + QStringLiteral("\u201D");
    return QStringLiteral("Anyone using ") + who + QStringLiteral(" will lose access to this asset\u2019s shared history.");
}

// Works only after beginRevoke, and each question takes one answer. The link is looked up again
// because it may have disappeared or been revoked since the question.
void AssetShareSheetState::answerRevoke(const QString& token, bool yes)
{
    if (!m_confirming || m_closed)
        return;
    m_confirming = false;
    const AssetShareLink* link = linkOf(m_links, token);
    if (!yes || !canAct() || m_revokeGeneration != m_generation || !link || link->revoked) {
        emit changed();
        return;
    }
    m_working = true;
    m_message.reset();
    emit changed();
    auto running = runRevoke(m_generation, *link);
    Q_UNUSED(running);
}

// Takes the link by value, because m_links is replaced while this runs.
QCoro::Task<> AssetShareSheetState::runRevoke(quint64 generation, AssetShareLink link)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        auto revoking = m_api.revoke(link);
        co_await revoking;
        if (*alive && current(generation)) {
            // Shown revoked at once; the list read next confirms it.
            for (AssetShareLink& shown : m_links)
                if (shown.token == link.token) {
                    shown.revoked = true;
                    shown.valid = false;
                }
            // A created link that has just been revoked must not stay on offer.
            if (m_created && m_created->token == link.token)
                m_created.reset();
            m_copied.reset();
            emit changed();
            auto reading = readLinksAgain(generation);
            co_await reading;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || m_closed)
        co_return;
    endWork(generation, failure);
}

// A null state is refused before a sheet is shown.
Route* showAssetShareSheet(QQuickItem* context, AssetShareSheetState* state, QQmlComponent* content,
                           std::function<void()> onSignInRequired)
{
    if (!state)
        throw std::invalid_argument("a share sheet needs its state");
    Route* route = showMapGlassSheet(context, content, nullptr, 0.9);
    // Both pointers are weak, so the callback neither keeps the sheet or state alive nor touches
    // one already destroyed.
    QPointer<Route> sheet(route);
    QPointer<AssetShareSheetState> owner(state);
    state->setOnSignInRequired([sheet, owner, onSignInRequired = std::move(onSignInRequired)] {
        // The state is closed before the route goes, so that running work is already cut off; the
        // caller's own callback comes last, when the sheet has been taken away.
        if (owner)
            owner->close();
        if (sheet && !sheet->isFinished() && sheet->stack())
            sheet->stack()->remove(sheet);
        if (onSignInRequired)
            onSignInRequired();
    });
    // With state as the context object, Qt drops this connection when the state is destroyed.
    QObject::connect(route, &Route::finished, state, [owner] {
        if (owner)
            owner->close();
    });
    // Last on purpose of order: the refresh can fail at once and needs the sign-in callback to be
    // in place.
    state->refresh();
    return route;
}

} // namespace vantorel
