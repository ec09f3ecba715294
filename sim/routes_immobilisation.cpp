/*
 * Draws the immobilisation page of one asset and, when the address carries an action, first
 * carries out that command. The request is checked step by step (id, asset, client, right, then
 * the command), and only afterwards is anything changed. A command is logged whether it fails or
 * is sent, and the status, the last command, the next link and the log table are then read from
 * the state it left behind. The page therefore shows the effect of its own command at once.
 */
#include "sim/page_layout.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QDateTime>
#include <QRegularExpression>

namespace vantorel::sim {
namespace {

// The page is drawn for the signed-in user, in their own zone and on the 24-hour clock the
// desktop shows times in, so its log reads as the rest of the app.
QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("d MMM yyyy HH:mm:ss"));
}

// The activity states in which a command cannot get through; immobilisationPage fails a command to
// such an asset at once.
bool trackerSilent(const FleetAsset& a)
{
    return a.activity == Activity::Silent || a.activity == Activity::NoComms24 || a.activity == Activity::NoComms72
        || a.activity == Activity::NeverReported;
}

// Anything other than immobilise is labelled Mobilise, so an action has to be checked before it is
// stored or shown.
QString commandLabel(const QString& action)
{
    return action == QLatin1String("immobilise") ? QStringLiteral("Immobilise") : QStringLiteral("Mobilise");
}

SimResponse immobilisationPage(RequestContext& ctx)
{
    static const QRegularExpression idPattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    const QString idText = ctx.request.query.queryItemValue(QStringLiteral("asset_id"));
    // The pattern admits ten digits, so 9999999999 matches; the comparison turns it away before
    // toInt, whose int could not hold it.
    if (!idPattern.match(idText).hasMatch() || idText.toLongLong() > 2147483647)
        return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("An asset id is required."));
    FleetAsset* asset = ctx.sim.fleet().asset(idText.toInt());
    if (!asset)
        return SimResponse::htmlError(404, QStringLiteral("Not found"), QStringLiteral("No such asset."));
    if (!ctx.account()->seesClient(asset->clientId))
        return SimResponse::htmlError(403, QStringLiteral("Forbidden"),
                                      QStringLiteral("This asset is not in your fleet."));
    if (!ctx.account()->canImmobilise)
        return SimResponse::redirect(QStringLiteral("/")); // the platform sends users without the right home

    QString notice;
    const bool hasAction = ctx.request.query.hasQueryItem(QStringLiteral("action"));
    if (hasAction) {
        const QString action = ctx.request.query.queryItemValue(QStringLiteral("action"));
        if (action != QLatin1String("immobilise") && action != QLatin1String("mobilise"))
            return SimResponse::htmlError(400, QStringLiteral("Bad request"), QStringLiteral("Unknown command."));
        if (!asset->immobiliserFitted)
            return SimResponse::htmlError(400, QStringLiteral("Bad request"),
                                          QStringLiteral("This asset has no immobiliser."));
        ImmobilisationCommand cmd{asset->id, action, ctx.account()->websiteUserId, ctx.sim.clock().nowMs(), false};
        // failNextCommand works once: it is cleared by the command it fails, and also when the
        // tracker is silent anyway.
        if (asset->failNextCommand || trackerSilent(*asset)) {
            asset->failNextCommand = false;
            cmd.failed = true;
            // The banner further down picks its colour by the opening words "Command failure", so
            // a new wording here must keep them or change that test too.
            notice =
                QStringLiteral("Command failure. The tracker did not accept the command; try again once it reports.");
        } else {
            // 1 is immobilise and 2 is mobilise, the same codes that pendingCommand is compared
            // with below.
            ctx.sim.motion().sendCommand(*asset, action == QLatin1String("immobilise") ? 1 : 2);
            notice = action == QLatin1String("immobilise")
                ? QStringLiteral("Immobilisation request received. The tracker will confirm shortly.")
                : QStringLiteral("Mobilisation request received. The tracker will confirm shortly.");
        }
        // Appended only once the outcome is known, so that the entry carries the right failed
        // flag. Loading the same address again adds another entry.
        ctx.sim.immobilisationCommands().append(cmd);
    }

    QList<ImmobilisationCommand> log;
    // Commands are appended as they come, so prepending puts the newest first; the last command is
    // then log.first().
    for (const ImmobilisationCommand& c : std::as_const(ctx.sim.immobilisationCommands()))
        if (c.assetId == asset->id)
            log.prepend(c);

    QString status;
    if (!asset->immobiliserFitted)
        status = QStringLiteral("No immobiliser fitted");
    else if (asset->pendingCommand == 1)
        status = QStringLiteral("Immobilising…");
    else if (asset->pendingCommand == 2)
        status = QStringLiteral("Mobilising…");
    else
        status = asset->immobilised ? QStringLiteral("Immobilised") : QStringLiteral("Mobilised");
    QString last = QStringLiteral("None");
    if (!log.isEmpty()) {
        const ImmobilisationCommand& c = log.first();
        // Failure belongs to the logged command, while pending or confirmed is read from the asset
        // as it stands now.
        const QString outcome = c.failed ? QStringLiteral("failed")
            : asset->pendingCommand      ? QStringLiteral("pending")
                                         : QStringLiteral("confirmed");
        last = QStringLiteral("%1 (%2) at %3").arg(commandLabel(c.action), outcome, localTime(c.receivedMs));
    }
    QString links;
    if (asset->immobiliserFitted) {
        // The link offers the opposite of where the asset is heading. With command 1 pending the
        // asset counts as immobilised already and the link says Mobilise; with none pending the
        // settled state decides.
        const bool towardsImmobilised = asset->pendingCommand ? asset->pendingCommand == 1 : asset->immobilised;
        const QString action = towardsImmobilised ? QStringLiteral("mobilise") : QStringLiteral("immobilise");
        links =
            QStringLiteral("<a class=\"btn btn-%1\" href=\"/asset_immobilisation/?asset_id=%2&amp;action=%3\">%4</a>")
                .arg(towardsImmobilised ? QStringLiteral("success") : QStringLiteral("danger"))
                .arg(asset->id)
                .arg(action, commandLabel(action));
    }
    QString rows;
    for (const ImmobilisationCommand& c : std::as_const(log)) {
        // The sender's account may not be found; the row then shows an empty name.
        const Account* by = ctx.sim.accounts().byId(c.websiteUserId);
        rows += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>")
                    .arg(e(localTime(c.receivedMs)), commandLabel(c.action), e(by ? by->name : QString()),
                         c.failed ? QStringLiteral("Failed") : QStringLiteral("Sent"));
    }
    // All six values go into one arg call, which fills the places in a single pass, so a %2 inside
    // an asset name stays plain text. Chained calls would replace it. The links and rows are
    // markup already and go in without e().
    const QString body =
        QStringLiteral("<h1>Immobilisation: %1</h1>%2"
                       "<dl class=\"status-list\"><dt>Asset status</dt><dd class=\"status-value\">%3</dd>"
                       "<dt>Last command</dt><dd class=\"status-value\">%4</dd></dl>"
                       "<div class=\"commands\">%5</div>"
                       "<table class=\"table log-table\"><thead><tr><th>Time</th><th>Command</th><th>Sent by</th>"
                       "<th>Result</th></tr></thead><tbody>%6</tbody></table>")
            .arg(e(ctx.sim.fleet().assetName(*asset)),
                 notice.isEmpty()
                     ? QString()
                     : QStringLiteral("<div class=\"alert %1\" role=\"alert\">%2</div>")
                           .arg(notice.startsWith(QLatin1String("Command failure")) ? QStringLiteral("alert-danger")
                                                                                    : QStringLiteral("alert-success"),
                                e(notice)),
                 e(status), e(last), links, rows);
    PageContent content;
    content.title = QStringLiteral("Immobilisation");
    content.currentApp = QStringLiteral("Live Map");
    content.mainHtml = body;
    return SimResponse::html(PageLayout::signedIn(ctx, content));
}

} // namespace

void addImmobilisationRoutes(Router& router)
{
    // The platform takes commands as links on this page, so a command is a GET.
    router.add(QStringLiteral("/asset_immobilisation/"), {"GET"}, RouteKind::Page, immobilisationPage).mapAccess = true;
}

} // namespace vantorel::sim
