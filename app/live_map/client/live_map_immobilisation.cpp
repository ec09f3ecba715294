/*
 * Reads an asset's immobilisation page and sends immobilise or mobilise commands, taking the new
 * state from the HTML that comes back in both cases. fromPage does the parsing for reads and
 * commands alike. Two sets of asset ids tie the calls together: one holds commands in flight, the
 * other assets whose status must be read again before a new command. setImmobilisation refuses to
 * start while either set holds the asset, then enters it in both; a later fetchImmobilisation can
 * lift the second mark.
 */
#include "live_map/client/live_map_immobilisation.h"

#include "core/html/html_document.h"
#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_api_private.h"
#include "live_map/client/page_text.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace vantorel {

namespace {

// These are compared with the start of an alert's text, so whatever follows may vary. If the
// opening words changed, a command would count as unconfirmed.
constexpr QStringView immobiliseReceipt = u"Immobilisation request received.";
constexpr QStringView mobiliseReceipt = u"Mobilisation request received.";
constexpr QStringView commandFailure = u"Command failure.";

void checkAssetId(const QString& assetId)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    if (!pattern.match(assetId).hasMatch())
        throw LiveMapArgumentError(QStringLiteral("assetId"), live_map_text::invalidAssetId.toString());
}

// Fills in the default port so that an address with ":443" and one without compare equal under
// https. A scheme other than http or https gives -1 unless a port is written out.
int portOf(const QUrl& url)
{
    return url.port(url.scheme() == u"https" ? 443 : url.scheme() == u"http" ? 80 : -1);
}

/// The command a link offers for `assetId`, when it is exactly a command link of this page.
std::optional<QString> offeredAction(const QString& href, const QString& assetId, const QUrl& origin)
{
    const QUrl parsed(href, QUrl::StrictMode);
    if (!parsed.isValid())
        return std::nullopt;
    // Relative links are resolved first, so "/asset_immobilisation/?asset_id=12&action=mobilise"
    // passes the scheme, host and port comparison like its absolute form.
    const QUrl link = origin.resolved(parsed);
    if (link.scheme() != origin.scheme() || link.host() != origin.host() || portOf(link) != portOf(origin)
        || !link.userInfo().isEmpty() || link.path() != u"/asset_immobilisation/")
        return std::nullopt;
    const QList<std::pair<QString, QString>> items = QUrlQuery(link).queryItems(QUrl::FullyDecoded);
    // Holds distinct keys only; repeated ones are caught below by the value counts. For asset 12,
    // "asset_id=12&action=mobilise" yields "mobilise", while a third key, a second action or
    // another asset's id yields nothing.
    QStringList keys;
    for (const auto& [key, value] : items) {
        if (!keys.contains(key))
            keys.append(key);
    }
    const QUrlQuery query(link);
    const QStringList ids = query.allQueryItemValues(QStringLiteral("asset_id"), QUrl::FullyDecoded);
    const QStringList actions = query.allQueryItemValues(QStringLiteral("action"), QUrl::FullyDecoded);
    if (keys.size() != 2 || ids.size() != 1 || ids.first() != assetId || actions.size() != 1)
        return std::nullopt;
    return actions.first();
}

} // namespace

QString immobilisationActionName(LiveMapImmobilisationAction action)
{
    // The names serve as the action value of the command request and must stay equal to those
    // fromPage looks for in links.
    return action == LiveMapImmobilisationAction::immobilise ? QStringLiteral("immobilise")
                                                             : QStringLiteral("mobilise");
}

LiveMapImmobilisation LiveMapImmobilisation::fromPage(const QString& assetId, const QString& html, const QUrl& origin)
{
    const HtmlDocument page = page_text::parsePage(html, live_map_text::unexpectedImmobilisationData);
    const QList<HtmlElement> values = page.select(u".status-value");
    // The two values are told apart by position alone: asset status first, last command second.
    // Any other number means the layout is not the expected one, so nothing is guessed from it.
    if (values.size() != 2)
        throw LiveMapException(live_map_text::unexpectedImmobilisationData.toString());
    LiveMapImmobilisation state;
    state.assetId = assetId;
    state.assetStatus = values[0].text();
    state.lastCommand = values[1].text();
    for (const HtmlElement& link : page.select(u"a[href]")) {
        const std::optional<QString> action = offeredAction(link.attributeOr(u"href"), assetId, origin);
        // An empty result equals neither name, so foreign links and unknown actions set no flag.
        if (action == u"immobilise")
            state.canImmobilise = true;
        else if (action == u"mobilise")
            state.canMobilise = true;
    }
    // The first alert with a known opening wins and other alerts are skipped. Without a match the
    // notice stays unset, which sendImmobilisationCommand relies on to detect an unanswered
    // command.
    for (const HtmlElement& alert : page.select(u".alert")) {
        const QString text = alert.text();
        if (text.startsWith(immobiliseReceipt) || text.startsWith(mobiliseReceipt) || text.startsWith(commandFailure)) {
            state.notice = text;
            state.commandFailed = text.startsWith(commandFailure);
            break;
        }
    }
    // The log is optional: a page without the table is still a valid state. Rows are kept as
    // found, so their cell count may differ from the number of headers.
    if (const HtmlElement table = page.selectFirst(u"table.log-table"); !table.isNull()) {
        for (const HtmlElement& heading : table.select(u"thead th"))
            state.logHeaders.append(heading.text());
        for (const HtmlElement& row : table.select(u"tbody tr")) {
            QStringList cells;
            for (const HtmlElement& cell : row.select(u"td"))
                cells.append(cell.text());
            state.logRows.append(cells);
        }
    }
    return state;
}

bool LiveMapApi::immobilisationNeedsRefresh(const QString& assetId) const
{
    return m_commandsInFlight.contains(assetId) || m_commandsToReadAgain.contains(assetId);
}

QCoro::Task<std::optional<LiveMapImmobilisation>> LiveMapApi::fetchImmobilisation(RequestContext context,
                                                                                  QString assetId)
{
    checkAssetId(assetId);
    // An own copy of the handle, because this object may be destroyed while the reply is awaited.
    // ensureAlive has to run before m_origin and the two sets are used again.
    const auto life = m_life;
    // Sampled before the request goes out: a command may end during the wait, and a check made
    // only afterwards would no longer see it.
    const bool commandWasInFlight = m_commandsInFlight.contains(assetId);
    RequestOptions options;
    options.html = true;
    options.allowImmobilisationDenial = true;
    options.maxBodyBytes = live_map_reply_bounds::small;
    options.tooLargeText = live_map_text::unexpectedImmobilisationData;
    options.query = QueryItems{{QStringLiteral("asset_id"), assetId}};
    auto sent = request(std::move(context), "GET", QStringLiteral("/asset_immobilisation/"), std::move(options));
    const Reply reply = co_await sent;
    ensureAlive(life);
    std::optional<LiveMapImmobilisation> state;
    // A redirect or a 403 gives an empty result instead of an error. If parsing throws, the code
    // below is not reached and the asset keeps its mark.
    if (reply.statusCode != 302 && reply.statusCode != 403)
        state = LiveMapImmobilisation::fromPage(assetId, page_text::decodeUtf8(reply.body), m_origin);
    // A read that overlapped a command cannot vouch for that command's outcome.
    if (!commandWasInFlight && !m_commandsInFlight.contains(assetId))
        m_commandsToReadAgain.remove(assetId);
    co_return state;
}

QCoro::Task<LiveMapImmobilisation> LiveMapApi::setImmobilisation(RequestContext context, QString assetId,
                                                                 LiveMapImmobilisationAction action)
{
    checkAssetId(assetId);
    const auto life = m_life;
    // Nothing is awaited between this test and the inserts below, so a second call on the same
    // thread finds the marks and is refused.
    if (immobilisationNeedsRefresh(assetId))
        throw LiveMapException(live_map_text::refreshBeforeCommand.toString());
    m_commandsInFlight.insert(assetId);
    m_commandsToReadAgain.insert(assetId);
    try {
        auto send = sendImmobilisationCommand(std::move(context), assetId, action);
        LiveMapImmobilisation state = co_await send;
        ensureAlive(life);
        // A confirmed reply already carries the new status, so no extra read is needed. This
        // includes a page that reports a command failure, since that outcome is known too.
        m_commandsToReadAgain.remove(assetId);
        m_commandsInFlight.remove(assetId);
        co_return state;
    } catch (const LiveMapException& error) {
        if (!life->destroyed) {
            // Only a refusal says for sure that nothing happened; any other failure leaves the
            // outcome unknown until the status is read again.
            if (error.needsSignIn() || error.statusCode() == 403)
                m_commandsToReadAgain.remove(assetId);
            m_commandsInFlight.remove(assetId);
        }
        throw;
    } catch (...) {
        // The read-again mark is left in place, so the next command for this asset is refused
        // until its status has been fetched.
        if (!life->destroyed)
            m_commandsInFlight.remove(assetId);
        throw;
    }
}

QCoro::Task<LiveMapImmobilisation> LiveMapApi::sendImmobilisationCommand(RequestContext context, QString assetId,
                                                                         LiveMapImmobilisationAction action)
{
    RequestOptions options;
    options.html = true;
    options.allowImmobilisationDenial = true;
    options.maxBodyBytes = live_map_reply_bounds::small;
    options.tooLargeText = live_map_text::unexpectedImmobilisationData;
    // Set for commands only; the status read to the same path leaves it out.
    options.sendOnce = true;
    options.query =
        QueryItems{{QStringLiteral("asset_id"), assetId}, {QStringLiteral("action"), immobilisationActionName(action)}};
    auto sent = request(std::move(context), "GET", QStringLiteral("/asset_immobilisation/"), std::move(options));
    const Reply reply = co_await sent;
    // Both replies become an exception with status 403, which setImmobilisation treats as a
    // refusal and answers by clearing both marks.
    if (reply.statusCode == 302 || reply.statusCode == 403)
        throw LiveMapException(live_map_text::noControlPermission.toString(), 403);
    LiveMapImmobilisation state = LiveMapImmobilisation::fromPage(assetId, page_text::decodeUtf8(reply.body), m_origin);
    const QStringView receipt = action == LiveMapImmobilisationAction::immobilise ? immobiliseReceipt : mobiliseReceipt;
    // The receipt must belong to the action asked for: after an immobilise command, a mobilisation
    // receipt or no notice at all throws, and the outcome counts as unknown. A reported failure is
    // returned to the caller as a state with commandFailed set.
    if (!state.commandFailed && !(state.notice && state.notice->startsWith(receipt)))
        throw LiveMapException(live_map_text::commandNotConfirmed.toString());
    co_return state;
}

} // namespace vantorel
