#include "live_map/share/asset_share_sheet.h"

#include "core/clock.h"
#include "live_map/canvas/map_glass.h"
#include "live_map/client/live_map_exception.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QLocale>
#include <QPointer>
#include <QVariantMap>

namespace vantorel {

namespace {

QString dateTime(const QDateTime& instant)
{
    const QDateTime local = instant.toLocalTime();
    const QLocale locale;
    return locale.toString(local.date(), QLocale::ShortFormat) + QStringLiteral(", ")
        + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

AssetShareSheetState::AssetShareSheetState(NativeAssetShareApi api, QString assetLine, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_assetLine(std::move(assetLine))
    , m_clock(clock)
{
}

AssetShareSheetState::~AssetShareSheetState()
{
    *m_alive = false;
    ++m_generation;
}

QStringList AssetShareSheetState::windowLabels()
{
    return {QStringLiteral("Last day"), QStringLiteral("Last week"), QStringLiteral("Last month")};
}

QStringList AssetShareSheetState::expiryLabels()
{
    QStringList out;
    for (int days : expiryDays)
        out.append(QString::number(days) + (days == 1 ? QStringLiteral(" day") : QStringLiteral(" days")));
    return out;
}

void AssetShareSheetState::setWindowIndex(int index)
{
    if (!canAct() || index < 0 || index >= int(std::size(windowDays)) || index == m_windowIndex)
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

void AssetShareSheetState::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    emit changed();
}

QString AssetShareSheetState::linkState(const AssetShareLink& link)
{
    const QString state = link.revoked ? QStringLiteral("Revoked")
        : link.valid                   ? QStringLiteral("Active")
                                       : QStringLiteral("Expired");
    return state + QStringLiteral(" · ") + QString::number(link.viewCount)
        + (link.viewCount == 1 ? QStringLiteral(" view") : QStringLiteral(" views"));
}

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
            {QStringLiteral("expires"), QStringLiteral("Expires: ") + dateTime(link.expiresAt)}});
    return out;
}

void AssetShareSheetState::clearPrivateData()
{
    ++m_generation;
    m_links.clear();
    m_created.reset();
    m_loaded = false;
}

void AssetShareSheetState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active && !m_closed) {
        clearPrivateData();
        m_message = hiddenNotice;
    }
    emit changed();
}

void AssetShareSheetState::close()
{
    m_closed = true;
    ++m_generation;
    m_onSignInRequired = {};
}

void AssetShareSheetState::report(const std::exception_ptr& failure)
{
    clearPrivateData();
    bool signIn = false;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        m_message = error.message();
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
    if (signIn) {
        // Once: the sheet closes through it.
        if (std::function<void()> callback = std::exchange(m_onSignInRequired, {}))
            callback();
    }
}

void AssetShareSheetState::refresh()
{
    if (!canAct())
        return;
    m_working = true;
    m_message.reset();
    emit changed();
    auto running = runRefresh(m_generation);
    Q_UNUSED(running);
}

QCoro::Task<> AssetShareSheetState::runRefresh(quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        auto listing = m_api.list();
        QList<AssetShareLink> links = co_await listing;
        if (*alive && current(generation)) {
            m_links = std::move(links);
            m_loaded = true;
            m_mayHaveBeenCreated = false;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || m_closed)
        co_return;
    m_working = false;
    if (failure && generation == m_generation)
        report(failure);
    else
        emit changed();
}

void AssetShareSheetState::generate()
{
    if (!canGenerate())
        return;
    const QDateTime now = m_clock.now();
    std::optional<AssetShareDraft> draft;
    try {
        draft.emplace(now.addSecs(-qint64(windowDays[m_windowIndex]) * 24 * 3600), now, expiryDays[m_expiryIndex],
                      m_label.trimmed());
        draft->validate(now);
    } catch (const std::invalid_argument& refusal) {
        const QString text = QString::fromUtf8(refusal.what());
        m_message = text.isEmpty() ? invalidWindow : text;
        emit changed();
        return;
    }
    m_working = true;
    m_message.reset();
    m_created.reset();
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
        confirmed = true;
        if (*alive && current(generation)) {
            m_created = std::move(created);
            emit changed();
            auto listing = m_api.list();
            QList<AssetShareLink> links = co_await listing;
            if (*alive && current(generation))
                m_links = std::move(links);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive || m_closed)
        co_return;
    m_working = false;
    if (failure && generation == m_generation) {
        // Unconfirmed, the link may exist on the platform all the same.
        if (!confirmed)
            m_mayHaveBeenCreated = true;
        report(failure);
    } else {
        emit changed();
    }
}

Route* showAssetShareSheet(QQuickItem* context, AssetShareSheetState* state, QQmlComponent* content,
                           std::function<void()> onSignInRequired)
{
    if (!state)
        throw std::invalid_argument("a share sheet needs its state");
    Route* route = showMapGlassSheet(context, content, nullptr, 0.9);
    QPointer<Route> sheet(route);
    QPointer<AssetShareSheetState> owner(state);
    state->setOnSignInRequired([sheet, owner, onSignInRequired = std::move(onSignInRequired)] {
        if (owner)
            owner->close();
        if (sheet && !sheet->isFinished() && sheet->stack())
            sheet->stack()->remove(sheet);
        if (onSignInRequired)
            onSignInRequired();
    });
    QObject::connect(route, &Route::finished, state, [owner] {
        if (owner)
            owner->close();
    });
    state->refresh();
    return route;
}

} // namespace vantorel
