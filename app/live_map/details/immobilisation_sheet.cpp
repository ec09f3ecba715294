/*
 * Runs the immobilisation sheet: it reads an asset's status, sends commands after a confirmation
 * and closes when the platform wants a new sign-in. Requests go from the controller through a
 * backend to the platform client, and a result replaces the controller's record, is passed to the
 * owner's callback and is announced by changed(). The loading, confirming and needs-refresh flags
 * together decide whether a command may go out. Showing the sheet ties the controller to its
 * route, so that closing the route disposes the controller and late answers are dropped.
 */
#include "live_map/details/immobilisation_sheet.h"

#include "live_map/canvas/map_glass.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_immobilisation.h"
#include "live_map/client/live_map_exception.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QPointer>
#include <QVariantMap>

namespace vantorel {

// ---- backend over the platform client ----------------------------------------------------------

LiveMapApiImmobilisation::LiveMapApiImmobilisation(LiveMapApi& api, std::optional<QString> clientId)
    : m_api(api)
    , m_clientId(std::move(clientId))
{
    // Checked now: the immobilisation page carries no client scope, but a malformed client is
    // still the caller's mistake.
    (void)m_api.withMapClient(RequestContext(), m_clientId);
}

// The id is taken by value so that the coroutine keeps its own copy across the wait. The request
// context is built anew for each call with the client checked in the constructor.
QCoro::Task<std::optional<LiveMapImmobilisation>> LiveMapApiImmobilisation::fetch(QString assetId)
{
    co_return co_await m_api.fetchImmobilisation(m_api.withMapClient(RequestContext(), m_clientId), assetId);
}

QCoro::Task<LiveMapImmobilisation> LiveMapApiImmobilisation::send(QString assetId, LiveMapImmobilisationAction action)
{
    co_return co_await m_api.setImmobilisation(m_api.withMapClient(RequestContext(), m_clientId), assetId, action);
}

bool LiveMapApiImmobilisation::needsRefresh(const QString& assetId) const
{
    return m_api.immobilisationNeedsRefresh(assetId);
}

// ---- controller --------------------------------------------------------------------------------

ImmobilisationController::ImmobilisationController(std::shared_ptr<ImmobilisationBackend> backend,
                                                   LiveMapImmobilisation immobilisation, QString assetReference,
                                                   QString assetName,
                                                   std::function<void(const LiveMapImmobilisation&)> onChanged,
                                                   QObject* parent)
    : QObject(parent)
    , m_backend(std::move(backend))
    , m_immobilisation(std::move(immobilisation))
    , m_assetReference(std::move(assetReference))
    , m_assetName(std::move(assetName))
    , m_onChanged(std::move(onChanged))
{
    // Must come before the next statement, which calls the backend.
    if (!m_backend)
        throw std::invalid_argument("an immobilisation sheet needs a backend");
    // Reads the id from the member, because the parameter has already been moved from. A command
    // still in flight from an earlier sheet can thus block new ones from the start.
    m_needsRefresh = m_backend->needsRefresh(m_immobilisation.assetId);
}

// The task is not awaited: run() starts at once, goes on by itself and reports through the error
// text and changed().
void ImmobilisationController::refresh()
{
    run(std::nullopt);
}

QCoro::Task<> ImmobilisationController::run(std::optional<LiveMapImmobilisationAction> action)
{
    // The loading flag is set before the first wait, so a second call made during the wait ends
    // here. An open confirmation does not stop a refresh.
    if (m_loading || m_disposed)
        co_return;
    // Tells after a wait whether this object still exists. It has to be tested before m_disposed,
    // which is itself a member and may not be read once the object is gone.
    QPointer<ImmobilisationController> self(this);
    m_loading = true;
    m_error.reset();
    emit changed();
    // Held across the wait: the sheet may drop the controller meanwhile.
    const std::shared_ptr<ImmobilisationBackend> backend = m_backend;
    // Copied because the record it comes from can be replaced while the request runs.
    const QString assetId = m_immobilisation.assetId;
    try {
        std::optional<LiveMapImmobilisation> result;
        if (action)
            result = co_await backend->send(assetId, *action);
        else
            result = co_await backend->fetch(assetId);
        if (!self || m_disposed)
            co_return;
        // Only a fetch can come back empty, since send() returns a plain record. The platform uses
        // this to say that control is no longer allowed.
        if (!result) {
            revokeControl();
            m_error = noPermission;
        } else {
            m_immobilisation = std::move(*result);
            // Asked of the backend again instead of being cleared, since a command just accepted
            // may still be in flight. The next one then waits for another refresh.
            m_needsRefresh = backend->needsRefresh(m_immobilisation.assetId);
            if (m_onChanged)
                m_onChanged(m_immobilisation);
        }
    } catch (const LiveMapException& failure) {
        if (!self || m_disposed)
            co_return;
        if (failure.needsSignIn()) {
            // A copy: closing disposes this controller, which lets go of the closer.
            if (const std::function<void()> close = m_closeForSignIn)
                close();
            else
                emit signInRequired();
            // A closer that disposed the controller leaves nothing to update. When the controller
            // is still in use, loading must end here, because this path returns before the common
            // ending below.
            if (self && !m_disposed) {
                m_loading = false;
                emit changed();
            }
            co_return;
        }
        // Forbidden: the commands are withdrawn, while the status and log already read stay
        // visible beside the error.
        if (failure.statusCode() == 403)
            revokeControl();
        m_error = failure.message();
        // A command that failed may still have reached the platform, so its effect is unknown.
        // This holds back another command until a successful refresh has asked the backend again;
        // a failed refresh leaves the flag as it was.
        if (action)
            m_needsRefresh = true;
    } catch (...) {
        if (!self || m_disposed)
            co_return;
        m_error = genericFailure;
        if (action)
            m_needsRefresh = true;
    }
    m_loading = false;
    emit changed();
}

// Starts from a fresh record and carries over just the id, status, last command and log, so the
// offered commands and the notice fall back to the record's defaults. The callback lets the
// owner's copy follow.
void ImmobilisationController::revokeControl()
{
    LiveMapImmobilisation revoked;
    revoked.assetId = m_immobilisation.assetId;
    revoked.assetStatus = m_immobilisation.assetStatus;
    revoked.lastCommand = m_immobilisation.lastCommand;
    revoked.logHeaders = m_immobilisation.logHeaders;
    revoked.logRows = m_immobilisation.logRows;
    m_immobilisation = std::move(revoked);
    if (m_onChanged)
        m_onChanged(m_immobilisation);
}

// The flag also turns commandsEnabled() off, so the command buttons are disabled while the
// question is open. A true result must be paired with endConfirmation() or answerConfirmation(),
// or no later confirmation can begin.
bool ImmobilisationController::beginConfirmation()
{
    if (m_loading || m_confirming || m_disposed)
        return false;
    m_confirming = true;
    emit changed();
    return true;
}

void ImmobilisationController::endConfirmation()
{
    if (m_disposed)
        return;
    m_confirming = false;
    emit changed();
}

void ImmobilisationController::answerConfirmation(const QString& name, bool yes)
{
    // Ends the confirmation for a no or an unknown name as well, before any of the early returns.
    endConfirmation();
    const std::optional<LiveMapImmobilisationAction> action = actionFromName(name);
    if (!yes || !action || m_loading || m_disposed || m_needsRefresh)
        return;
    // Checked at the time of the answer, because a refresh may have run while the dialog was open
    // and changed what is offered.
    const bool offered = *action == LiveMapImmobilisationAction::immobilise ? m_immobilisation.canImmobilise
                                                                            : m_immobilisation.canMobilise;
    if (offered)
        run(action);
}

// Can be called repeatedly: the sign-in closer and the route's finished signal both lead here.
// Dropping the callbacks releases what they captured, and run() then discards the result of a
// request still under way. The object itself is not deleted.
void ImmobilisationController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_onChanged = {};
    m_closeForSignIn = {};
}

std::optional<LiveMapImmobilisationAction> ImmobilisationController::actionFromName(const QString& name)
{
    if (name == immobilisationActionName(LiveMapImmobilisationAction::immobilise))
        return LiveMapImmobilisationAction::immobilise;
    if (name == immobilisationActionName(LiveMapImmobilisationAction::mobilise))
        return LiveMapImmobilisationAction::mobilise;
    return std::nullopt;
}

// In the dialog's texts, any name other than "immobilise" gets the mobilise wording; unknown names
// are turned away in answerConfirmation().
QString ImmobilisationController::confirmTitle(const QString& action)
{
    return action == QLatin1String("immobilise") ? QStringLiteral("Confirm immobilisation")
                                                 : QStringLiteral("Confirm mobilisation");
}

QString ImmobilisationController::confirmQuestion(const QString& action) const
{
    const QString verb =
        action == QLatin1String("immobilise") ? QStringLiteral("immobilise") : QStringLiteral("mobilise");
    return QStringLiteral("You are about to ") + verb + u' ' + m_assetReference + u'.';
}

QString ImmobilisationController::confirmDetail(const QString& action)
{
    return action == QLatin1String("immobilise")
        ? QStringLiteral("The asset will be unable to start the next time the device wakes up. Triggering the "
                         "ignition speeds this up.")
        : QStringLiteral("The asset will be able to start the next time the device wakes up. Triggering the ignition "
                         "speeds this up.");
}

QString ImmobilisationController::confirmButton(const QString& action)
{
    return action == QLatin1String("immobilise") ? QStringLiteral("Yes, immobilise") : QStringLiteral("Yes, mobilise");
}

QString ImmobilisationController::fieldValue(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("Unknown") : value;
}

// The row decides the length. Headers ["Time"] with the row ["09:00", "Sent"] give Time: 09:00 and
// Entry 2: Sent; headers beyond the row's cells are left out.
QList<std::pair<QString, QString>> ImmobilisationController::logFields(const QStringList& headers,
                                                                       const QStringList& row)
{
    QList<std::pair<QString, QString>> fields;
    for (qsizetype i = 0; i < row.size(); ++i)
        fields.append({i < headers.size() ? headers.at(i) : QStringLiteral("Entry %1").arg(i + 1), row.at(i)});
    return fields;
}

QVariantList ImmobilisationController::logRows() const
{
    QVariantList rows;
    for (const QStringList& row : m_immobilisation.logRows) {
        QVariantList cells;
        for (const auto& [label, value] : logFields(m_immobilisation.logHeaders, row))
            cells.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), fieldValue(value)}});
        // Wrapped in a QVariant so that the row is added as one nested list; appending the list
        // directly would join its cells to the outer one.
        rows.append(QVariant(cells));
    }
    return rows;
}

Route* showImmobilisationSheet(QQuickItem* context, ImmobilisationController* controller, QQmlComponent* content,
                               QQmlComponent* actions, std::function<void()> onSignInRequired)
{
    if (!controller)
        throw std::invalid_argument("an immobilisation sheet needs its controller");
    Route* route = showMapGlassSheet(context, content, actions, 0.9);
    // Guarded pointers, because the closer is stored in the controller and may run when the sheet
    // or the controller is already gone.
    QPointer<Route> sheet(route);
    QPointer<ImmobilisationController> owner(controller);
    // The order matters: disposing first makes run() drop its remaining updates, then the sheet
    // leaves the stack, and the sign-in starts last, with the sheet out of the way. A sheet that
    // has finished or has no stack is not removed again.
    controller->setCloseForSignIn([sheet, owner, onSignInRequired = std::move(onSignInRequired)] {
        if (owner)
            owner->dispose();
        if (sheet && !sheet->isFinished() && sheet->stack())
            sheet->stack()->remove(sheet);
        if (onSignInRequired)
            onSignInRequired();
    });
    // Covers the sheet being closed in other ways. With the controller as the connection's
    // context, the connection ends if the controller is destroyed first.
    QObject::connect(route, &Route::finished, controller, [owner] {
        if (owner)
            owner->dispose();
    });
    return route;
}

} // namespace vantorel
