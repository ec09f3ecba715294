/*
 * Takes Bluetooth tags from a receiver's discoveries, or from one typed MAC, to their enrolment on
 * the platform. BeaconDiscoveriesState pages through the discovered tags and turns the ticked ones
 * into a BeaconEnrollmentState, which settles a site, links tags to assets through a
 * BeaconAssetChooserState and sends the whole form as one request. The platform calls sit behind
 * the two functions of BeaconEnrollmentApi, so the form works alike over the map and over asset
 * control. Waiting coroutines hold a copy of the m_alive flag that the destructor clears, and
 * repeatable questions carry a generation number by which outdated replies are dropped.
 */
#include "live_map/devices/beacon_enrollment.h"

#include "asset_control/native_asset_control_api.h"
#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/client/asset_values.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

namespace vantorel {

namespace {

Q_LOGGING_CATEGORY(enrolLog, "vantorel.beacons.enrolment")

// Text form of a value as the platform sent it; none for absent or null.
std::optional<QString> textOf(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return asset_values::text(value);
}

// A non-object, an absent key and null all read as empty text, so callers can compare the result
// without testing for presence.
QString textIn(const Json& object, std::string_view key)
{
    return textOf(object.is_object() ? jsonMember(object, key) : nullptr).value_or(QString());
}

// "list" of the reply as objects; a reply without it fails the step.
QList<Json> objectList(const Json& reply, std::string_view key)
{
    const Json* list = reply.is_object() ? jsonMember(reply, key) : nullptr;
    if (!list || !list->is_array())
        throw LiveMapFormatError(QStringLiteral("the reply has no list \"%1\"").arg(QLatin1String(key)));
    QList<Json> rows;
    for (const Json& row : *list) {
        // One malformed row fails the whole list; skipping it would hide it and make the row count
        // wrong, which runSave() compares with the number of tags.
        if (!row.is_object())
            throw LiveMapFormatError(QStringLiteral("an element of \"%1\" is not an object").arg(QLatin1String(key)));
        rows.append(row);
    }
    return rows;
}

} // namespace

// ---- operations ---------------------------------------------------------------------------------

BeaconEnrollmentApi BeaconEnrollmentApi::forMap(LiveMapApi* api, std::optional<QString> clientId)
{
    // The operations may outlive the client, so they hold a guarded pointer and report a closed
    // client instead of using it.
    QPointer<LiveMapApi> guarded(api);
    BeaconEnrollmentApi operations;
    operations.options = [guarded, clientId](LiveMapQueryItems query) -> QCoro::Task<Json> {
        if (!guarded)
            throw LiveMapException(live_map_text::apiClosed.toString());
        const RequestContext context = guarded->withMapClient(RequestContext{}, clientId);
        auto request = guarded->getJson(context, QStringLiteral("/beacons/onboarding/options/"), std::move(query));
        co_return co_await request;
    };
    operations.enroll = [guarded, clientId](Json body) -> QCoro::Task<Json> {
        if (!guarded)
            throw LiveMapException(live_map_text::apiClosed.toString());
        const RequestContext context = guarded->withMapClient(RequestContext{}, clientId);
        // The bootstrap supplies the CSRF token that the POST carries, so it has to be complete
        // before the request is built.
        auto loading = guarded->bootstrap(context);
        const LiveMapBootstrap bootstrap = co_await loading;
        if (!guarded)
            throw LiveMapException(live_map_text::apiClosed.toString());
        LiveMapRequestOptions options;
        options.body = std::move(body);
        options.csrf = bootstrap.csrf;
        options.sendOnce = true;
        auto sending = guarded->request(context, "POST", QStringLiteral("/beacons/onboarding/enroll/"), options);
        const LiveMapReply reply = co_await sending;
        // A body that does not parse reads as no reply: the caller treats it as an unknown outcome.
        co_return Json::parse(reply.body.toStdString(), nullptr, false);
    };
    return operations;
}

// Takes both calls from the asset control, which replaces the map client's requests without any
// change to the form.
BeaconEnrollmentApi BeaconEnrollmentApi::forAssetControl(NativeAssetControlApi& api)
{
    AssetControlTagCalls calls = api.tagEnrollment();
    return {std::move(calls.options), std::move(calls.enroll)};
}

// Gives twelve upper-case hex digits for the three accepted spellings: "aa:bb:cc:dd:ee:ff",
// "aa-bb-cc-dd-ee-ff" and "aabbccddeeff" all become "AABBCCDDEEFF". Mixed separators, as in
// "aa:bb-cc:dd:ee:ff", give none.
std::optional<QString> normalizedBeaconMac(const QString& text)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-F]{12}")));
    static const QRegularExpression colons(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-F]{2}(?::[0-9A-F]{2}){5}")));
    static const QRegularExpression hyphens(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-F]{2}(?:-[0-9A-F]{2}){5}")));
    const QString upper = text.trimmed().toUpper();
    if (!plain.match(upper).hasMatch() && !colons.match(upper).hasMatch() && !hyphens.match(upper).hasMatch())
        return std::nullopt;
    QString digits = upper;
    // The text has matched one of the patterns, so exactly twelve digits remain.
    digits.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    return digits;
}

// Joins reference and name in that order, skipping values that are empty or not strings. A
// reference "Van 7" with the name "Van 7" shows once.
QString beaconAssetLabel(const Json& asset)
{
    QStringList parts;
    for (const char* key : {"reference", "name"}) {
        const Json* value = asset.is_object() ? jsonMember(asset, key) : nullptr;
        if (!value || !value->is_string())
            continue;
        const QString text = jsonQString(value->get_ref<const std::string&>());
        if (!text.isEmpty() && !parts.contains(text))
            parts.append(text);
    }
    // Two of the platform's texts on one line are each set apart; one alone is its own line.
    if (parts.size() < 2)
        return parts.join(QString());
    return isolatedText(parts.at(0)) + QStringLiteral(" · ") + isolatedText(parts.at(1));
}

// Turns a caught failure into the text for the screen: the server's own message first, then the
// exception's. Other exceptions are logged and give the fallback, since their what() is not meant
// for the user. The pointer must hold an exception, because rethrowing a null one is undefined.
QString beaconFailureText(const std::exception_ptr& failure, QStringView fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        return error.serverMessage().value_or(error.message());
    } catch (const std::exception& error) {
        qCInfo(enrolLog) << fallback << error.what();
    } catch (...) {
        qCInfo(enrolLog) << fallback << "an unknown failure";
    }
    return fallback.toString();
}

// ---- the enrolment screen ------------------------------------------------------------------------

BeaconEnrollmentState::BeaconEnrollmentState(BeaconEnrollmentApi api, std::optional<QString> siteId,
                                             std::optional<QString> clientId, std::optional<QString> receiverId,
                                             QList<Json> tags, QObject* parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_initialSite(std::move(siteId))
    , m_clientId(std::move(clientId))
    , m_receiverId(std::move(receiverId))
    , m_tags(std::move(tags))
    , m_count(m_tags.isEmpty() ? 1 : int(m_tags.size()))
{
    // Names, assets and pairs get one entry per tag here, so a single check of an index against
    // m_count serves all three lists. An empty tag list still makes one entry, for the tag typed
    // by its MAC.
    for (int i = 0; i < m_count; ++i) {
        m_names.append(QString());
        m_assets.append(std::nullopt);
        m_pairs.append(std::nullopt);
    }
}

// Coroutines that are still waiting share this flag and learn from it that the object is gone.
BeaconEnrollmentState::~BeaconEnrollmentState()
{
    *m_alive = false;
}

QString BeaconEnrollmentState::title() const
{
    return isBatch() ? QStringLiteral("Register selected tags") : QStringLiteral("Add Bluetooth tag");
}

QVariantList BeaconEnrollmentState::siteList() const
{
    QVariantList list;
    for (const Json& site : m_sites.value_or(QList<Json>()))
        list.append(QVariantMap{{"id", textIn(site, "id")}, {"name", textIn(site, "name")}});
    return list;
}

// Without the right to create assets, each tag needs an existing one. The typed MAC is not judged
// here; save() does that and shows an error.
bool BeaconEnrollmentState::canSave() const
{
    if (m_saving || m_locked || !m_siteId)
        return false;
    if (!m_canCreate)
        return std::all_of(m_assets.cbegin(), m_assets.cend(), [](const auto& asset) { return asset.has_value(); });
    return true;
}

QString BeaconEnrollmentState::saveLabel() const
{
    if (m_saving)
        return QStringLiteral("Saving…");
    if (!isBatch())
        return QStringLiteral("Save tag");
    // A batch of one still names its count, "Save 1 tag", while the typed form says "Save tag".
    return m_count == 1 ? QStringLiteral("Save 1 tag") : QStringLiteral("Save %1 tags").arg(m_count);
}

void BeaconEnrollmentState::setMac(const QString& mac)
{
    // Writing back the same text emits nothing.
    if (!inputsEnabled() || mac == m_mac)
        return;
    m_mac = mac;
    emit changed();
}

bool BeaconEnrollmentState::isMacTag(int index) const
{
    return !isBatch() || textIn(m_tags[index], "protocol") == QLatin1String("mac");
}

// Offers the chosen asset's unpaired tags of the other kind: a "mac" tag can join an entry of a
// different protocol, and a tag of a different protocol can join a "mac" entry, but two of the
// same kind are not paired. Without a chosen asset there are none.
QList<Json> BeaconEnrollmentState::pairCandidates(int index) const
{
    if (index < 0 || index >= m_count || !m_assets[index])
        return {};
    const Json* unpaired = jsonMember(*m_assets[index], "unpaired_tags");
    if (!unpaired || !unpaired->is_array())
        return {};
    const bool mac = isMacTag(index);
    QList<Json> candidates;
    for (const Json& entry : *unpaired)
        if (entry.is_object() && (textIn(entry, "protocol") == QLatin1String("mac")) != mac)
            candidates.append(entry);
    return candidates;
}

// Builds one block per tag for the view, and none until a site is chosen, because assets and pairs
// depend on the site.
QVariantList BeaconEnrollmentState::tagBlocks() const
{
    QVariantList blocks;
    if (!m_siteId)
        return blocks;
    for (int i = 0; i < m_count; ++i) {
        // The empty beaconId stands for no pair, and setPair() reads it that way. If no candidate
        // follows, an empty list goes out, as there is nothing to choose.
        QVariantList pairs{QVariantMap{{"beaconId", QString()}, {"label", QStringLiteral("Add a separate tag")}}};
        for (const Json& candidate : pairCandidates(i))
            pairs.append(QVariantMap{{"beaconId", textIn(candidate, "beacon_id")},
                                     {"label",
                                      isolatedText(textIn(candidate, "protocol")) + QStringLiteral(" · ")
                                          + isolatedText(textIn(candidate, "identifier"))}});
        blocks.append(QVariantMap{
            {"identifier", isBatch() ? textIn(m_tags[i], "identifier") : QString()},
            {"hasAsset", m_assets[i].has_value()},
            {"assetLabel", m_assets[i] ? beaconAssetLabel(*m_assets[i]) : QString()},
            {"showName", !m_assets[i] && m_canCreate},
            {"name", m_names[i]},
            {"pairs", pairs.size() > 1 ? pairs : QVariantList()},
            {"pair", m_pairs[i].value_or(QString())},
            {"chooseLabel",
             m_assets[i] ? QStringLiteral("Choose another asset") : QStringLiteral("Link to an existing asset")}});
    }
    return blocks;
}

void BeaconEnrollmentState::loadSites()
{
    if (m_locked || m_saving)
        return;
    auto loading = runLoadSites();
    Q_UNUSED(loading);
}

// Asks for the options without a site, keeps the sites of this client, settles a selection and
// passes it to runSiteChange(), which also tells the view.
QCoro::Task<> BeaconEnrollmentState::runLoadSites()
{
    // A local copy of the pointer, so the flag can still be read when the object was deleted
    // during a wait.
    const std::shared_ptr<bool> alive = m_alive;
    m_error.reset();
    emit changed();
    std::optional<QList<Json>> kept;
    std::exception_ptr failure;
    try {
        auto asking = m_api.options({});
        const Json reply = co_await asking;
        if (!*alive)
            co_return;
        // Filled only once a reply is there; on a failure the sites loaded earlier stay in
        // m_sites.
        kept = QList<Json>();
        for (const Json& site : objectList(reply, "sites"))
            if (!m_clientId || textIn(site, "client_id") == *m_clientId)
                kept->append(site);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (failure) {
        m_error = beaconFailureText(failure, enrollment_text::sitesFailed);
        emit changed();
        co_return;
    }
    // The initial site counts only if the reply lists it; otherwise a sole site is taken. With
    // initial site 7 and sites 3 and 9, nothing is selected; with site 3 alone, 3 is.
    std::optional<QString> selected;
    for (const Json& site : *kept)
        if (m_initialSite && textIn(site, "id") == *m_initialSite) {
            selected = *m_initialSite;
            break;
        }
    if (!selected && kept->size() == 1)
        selected = textIn(kept->front(), "id");
    // Stored before the site change, whose first changed() then shows the list and the selection
    // together.
    m_sites = std::move(kept);
    auto change = runSiteChange(selected);
    co_await change;
}

void BeaconEnrollmentState::chooseSite(const QString& siteId)
{
    if (!inputsEnabled())
        return;
    auto change = runSiteChange(siteId.isEmpty() ? std::nullopt : std::optional(siteId));
    Q_UNUSED(change);
}

// Switches the form to another site, or to none, and asks whether assets may be created there.
// Linked assets and pairs belong to the old site and are dropped at once; typed names are kept.
QCoro::Task<> BeaconEnrollmentState::runSiteChange(std::optional<QString> siteId)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Raised even when no site is chosen. If site A is picked and then B, A's late reply finds a
    // higher number and is ignored.
    const quint64 generation = ++m_siteGeneration;
    m_siteId = siteId;
    // Withheld until the reply allows it, so meanwhile canSave() asks for an asset on each tag.
    m_canCreate = false;
    m_error.reset();
    std::fill(m_assets.begin(), m_assets.end(), std::nullopt);
    std::fill(m_pairs.begin(), m_pairs.end(), std::nullopt);
    emit changed();
    if (!siteId)
        co_return;
    std::exception_ptr failure;
    bool canCreate = false;
    try {
        auto asking = m_api.options({{QStringLiteral("site_id"), *siteId}});
        const Json reply = co_await asking;
        // A flag that is absent or not a boolean counts as no permission.
        const Json* flag = reply.is_object() ? jsonMember(reply, "can_create") : nullptr;
        canCreate = flag && flag->is_boolean() && flag->get<bool>();
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is tested first, because m_siteGeneration can be read only while the object lives.
    if (!*alive || generation != m_siteGeneration)
        co_return;
    // After a failure m_canCreate stays false, but the site stays selected and tags can still be
    // linked to existing assets.
    if (failure)
        m_error = beaconFailureText(failure, enrollment_text::siteFailed);
    else
        m_canCreate = canCreate;
    emit changed();
}

void BeaconEnrollmentState::setName(int index, const QString& name)
{
    if (!inputsEnabled() || index < 0 || index >= m_count)
        return;
    m_names[index] = name;
    emit changed();
}

void BeaconEnrollmentState::setPair(int index, const QString& beaconId)
{
    if (!inputsEnabled() || index < 0 || index >= m_count)
        return;
    // An empty id is the choice of a separate tag and removes the pair.
    m_pairs[index] = beaconId.isEmpty() ? std::nullopt : std::optional(beaconId);
    emit changed();
}

void BeaconEnrollmentState::takeAsset(int index, const QString& siteId, const Json& asset)
{
    // The asset must come from the site still selected; an answer from a chooser opened for an
    // earlier site is refused.
    if (!inputsEnabled() || index < 0 || index >= m_count || m_siteId != siteId)
        return;
    m_assets[index] = asset;
    // The old pair was picked from the previous asset's unpaired tags and has no meaning for this
    // one.
    m_pairs[index].reset();
    emit changed();
}

void BeaconEnrollmentState::clearAsset(int index)
{
    if (!inputsEnabled() || index < 0 || index >= m_count)
        return;
    // A pair left behind does no harm: body() reads pairs only for a linked asset, and takeAsset()
    // resets the pair.
    m_assets[index].reset();
    emit changed();
}

void BeaconEnrollmentState::chooseAsset(int index)
{
    if (!inputsEnabled() || !m_siteId || index < 0 || index >= m_count)
        return;
    // A form has one chooser at a time, so an earlier one goes before the new one is made.
    closeChooser();
    auto* chooser = new BeaconAssetChooserState(m_api, *m_siteId, this);
    m_chooser = chooser;
    // The row travels as JSON text and is parsed back here. The site id is the one the chooser was
    // opened with, which lets takeAsset() notice a site change in between.
    connect(chooser, &BeaconAssetChooserState::chosen, this, [this, index](const QString& siteId, const QVariant& row) {
        takeAsset(index, siteId, Json::parse(row.toString().toStdString()));
        closeChooser();
    });
    emit chooserChanged();
    // The empty query fetches rows at once, before anything is typed.
    chooser->search(QString());
}

void BeaconEnrollmentState::closeChooser()
{
    if (!m_chooser)
        return;
    // Its view may still be drawing it.
    m_chooser->deleteLater();
    // Emptied before the signal, so listeners already find no chooser, while the object itself
    // lives until the event loop deletes it.
    m_chooser.clear();
    emit chooserChanged();
}

// Turns the form into the request body, with one entry in "tags" per tag and in the same order.
Json BeaconEnrollmentState::body() const
{
    Json tags = Json::array();
    for (int i = 0; i < m_count; ++i) {
        Json tag = Json::object();
        if (isBatch()) {
            // Protocol and identifier go back as the JSON values that came with the tag, so a
            // number stays a number; a missing one is sent as null.
            tag["protocol"] = m_tags[i].is_object() && m_tags[i].contains("protocol") ? m_tags[i]["protocol"] : Json();
            tag["identifier"] =
                m_tags[i].is_object() && m_tags[i].contains("identifier") ? m_tags[i]["identifier"] : Json();
        } else {
            tag["mac"] = normalizedBeaconMac(m_mac).value_or(QString()).toStdString();
        }
        // A linked asset takes precedence over a typed name: with asset 12 and the name "Gate",
        // asset_id 12 is sent and the name is left out. A blank name without an asset sends
        // neither.
        if (m_assets[i]) {
            if (m_pairs[i])
                tag["pair_beacon_id"] = m_pairs[i]->toStdString();
            tag["asset_id"] = m_assets[i]->contains("id") ? (*m_assets[i])["id"] : Json();
        } else if (const QString name = m_names[i].trimmed(); !name.isEmpty()) {
            tag["name"] = name.toStdString();
        }
        tags.push_back(std::move(tag));
    }
    Json body{{"site_id", m_siteId.value_or(QString()).toStdString()}};
    if (m_receiverId)
        body["receiver_id"] = m_receiverId->toStdString();
    body["tags"] = std::move(tags);
    return body;
}

void BeaconEnrollmentState::save()
{
    if (!canSave())
        return;
    // Checked before anything is sent, so a mistyped MAC leaves the form open for correction.
    if (!isBatch() && !normalizedBeaconMac(m_mac)) {
        m_error = enrollment_text::badMac.toString();
        emit changed();
        return;
    }
    // The body is built now and passed by value, so the request does not depend on later edits.
    auto saving = runSave(body());
    Q_UNUSED(saving);
}

// Sends the enrolment once and sorts the result into three cases: done, failed for certain, or
// unknown. A certain failure leaves the form usable for another try; an unknown outcome locks it.
QCoro::Task<> BeaconEnrollmentState::runSave(Json body)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Set before the first wait, so a second press of save is stopped by canSave().
    m_saving = true;
    m_error.reset();
    emit changed();
    std::optional<QList<Json>> rows;
    std::exception_ptr failure;
    try {
        auto sending = m_api.enroll(std::move(body));
        const Json reply = co_await sending;
        rows = objectList(reply, "assets");
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    m_saving = false;
    // Success needs one asset per tag. Three tags answered by two rows is not taken as success and
    // falls through to the unknown outcome.
    if (rows && rows->size() == m_count) {
        QVariantList list;
        for (const Json& row : *rows)
            list.append(QVariant::fromValue(jsonQString(row.dump())));
        emit changed();
        // Comes last, after the saving state was cleared and told; no member is read after it.
        emit completed(list);
        co_return;
    }
    // The platform may have registered the tags: a reply of the wrong form, or none at all
    // after the request went out, must not invite a second enrolment of the same tags.
    bool unknownOutcome = rows.has_value();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const LiveMapException& error) {
            // A status code or a demand to sign in shows that the request was answered with a
            // refusal, so the user may try again. An exception with neither leaves open whether
            // the tags arrived.
            unknownOutcome = !error.statusCode() && !error.needsSignIn();
        } catch (const LiveMapArgumentError&) {
            unknownOutcome = false;
        } catch (...) {
            unknownOutcome = true;
        }
    }
    if (unknownOutcome) {
        // Called for its log line; the text it returns is not used. Without an exception, as when
        // the row count is wrong, there is nothing to rethrow.
        if (failure)
            beaconFailureText(failure, enrollment_text::checkAssets);
        qCWarning(enrolLog) << "enrolment outcome unknown; the form is locked";
        // From here on canSave() and loadSites() refuse.
        m_locked = true;
        m_error = enrollment_text::checkAssets.toString();
    } else {
        // A failure is certain to exist here: without one, rows has a value and the outcome counts
        // as unknown.
        m_error = beaconFailureText(failure, enrollment_text::saveFailed);
    }
    emit changed();
}

// ---- the asset chooser -----------------------------------------------------------------------------

BeaconAssetChooserState::BeaconAssetChooserState(BeaconEnrollmentApi api, QString siteId, QObject* parent)
    : QObject(parent)
    , m_api(std::move(api))
    , m_siteId(std::move(siteId))
{ }

BeaconAssetChooserState::~BeaconAssetChooserState()
{
    *m_alive = false;
}

// Each search raises the generation, so of "va" and then "van" only the second reply reaches the
// list, whichever arrives first.
void BeaconAssetChooserState::search(const QString& text)
{
    auto running = run(text.trimmed(), ++m_generation);
    Q_UNUSED(running);
}

QCoro::Task<> BeaconAssetChooserState::run(QString query, quint64 generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    m_loading = true;
    m_error.reset();
    emit changed();
    QList<Json> rows;
    std::exception_ptr failure;
    try {
        auto asking = m_api.options({{QStringLiteral("site_id"), m_siteId}, {QStringLiteral("q"), query}});
        const Json reply = co_await asking;
        for (const Json& row : objectList(reply, "assets"))
            if (textIn(row, "site_id") == m_siteId)
                rows.append(row);
    } catch (...) {
        failure = std::current_exception();
    }
    // An outdated search leaves m_loading alone, because the newer one is still running and will
    // end it.
    if (!*alive || generation != m_generation)
        co_return;
    m_loading = false;
    if (failure) {
        m_error = beaconFailureText(failure, enrollment_text::searchFailed);
        // Old rows would not belong to the failed query and could still be chosen.
        m_rows.clear();
    } else {
        m_rows = std::move(rows);
    }
    emit changed();
}

// Told only after a search that ended without error and without rows, so it never stands beside an
// error or a running search.
QString BeaconAssetChooserState::emptyText() const
{
    return !m_loading && !m_error && m_rows.isEmpty() ? enrollment_text::noMatches.toString() : QString();
}

// Labels keep the order of m_rows, so a position in this list is the index choose() expects.
QVariantList BeaconAssetChooserState::rowList() const
{
    QVariantList list;
    for (const Json& row : m_rows)
        list.append(beaconAssetLabel(row));
    return list;
}

void BeaconAssetChooserState::choose(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // The whole row is handed over, not just its id, since the form also needs the label fields
    // and "unpaired_tags".
    emit chosen(m_siteId, jsonQString(m_rows[index].dump()));
}

// ---- discoveries ------------------------------------------------------------------------------------

BeaconDiscoveriesState::BeaconDiscoveriesState(LiveMapApi* api, QString receiverId, std::optional<QString> clientId,
                                               std::optional<BeaconEnrollmentApi> enrollment, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_receiverId(std::move(receiverId))
    , m_clientId(std::move(clientId))
    , m_enrollment(std::move(enrollment))
{ }

BeaconDiscoveriesState::~BeaconDiscoveriesState()
{
    *m_alive = false;
}

// Reads the next page. No next offset means that the end was reached; a call during a running load
// is ignored.
void BeaconDiscoveriesState::load()
{
    if (!m_nextOffset || m_loading)
        return;
    auto loading = runLoad(*m_nextOffset);
    Q_UNUSED(loading);
}

// Reads one page and checks it fully in locals before touching the list, so a bad page changes
// nothing but the error text.
QCoro::Task<> BeaconDiscoveriesState::runLoad(qint64 offset)
{
    const std::shared_ptr<bool> alive = m_alive;
    // Copied and not raised: paging continues the same list, and registered() is what makes a
    // running load outdated.
    const quint64 generation = m_generation;
    QPointer<LiveMapApi> api = m_api;
    m_loading = true;
    m_error.reset();
    emit changed();
    std::exception_ptr failure;
    QList<Json> rows;
    std::optional<qint64> next;
    bool canManage = false;
    std::optional<QString> siteId;
    std::optional<QString> clientId;
    try {
        if (!api)
            throw LiveMapException(live_map_text::apiClosed.toString());
        const RequestContext context = api->withMapClient(RequestContext{}, m_clientId);
        auto request = api->getJson(context, QStringLiteral("/map-view/beacon-discoveries/"),
                                    {{QStringLiteral("receiver_id"), m_receiverId},
                                     {QStringLiteral("offset"), QString::number(offset)},
                                     {QStringLiteral("limit"), QString::number(pageSize)}});
        const Json reply = co_await request;
        if (!*alive)
            co_return;
        // Rows of another receiver must not be mixed into this list.
        if (textIn(reply, "receiver_id") != m_receiverId)
            throw LiveMapException(enrollment_text::receiverChanged.toString());
        rows = objectList(reply, "rows");
        const Json* nextValue = jsonMember(reply, "next_offset");
        // Null marks the last page, but a missing value is an error; taken as the end, it would
        // cut the list short unnoticed.
        if (!nextValue || (!nextValue->is_null() && !nextValue->is_number_integer()))
            throw LiveMapFormatError(QStringLiteral("next_offset is neither a whole number nor null"));
        if (!nextValue->is_null()) {
            next = nextValue->get<qint64>();
            // The offset must move forward. A next offset of 50 in answer to offset 50 would ask
            // for the same page again without end.
            if (*next <= offset)
                throw LiveMapException(enrollment_text::invalidDiscoveryPage.toString());
        }
        const Json* manage = jsonMember(reply, "can_manage");
        canManage = manage && manage->is_boolean() && manage->get<bool>();
        siteId = textOf(jsonMember(reply, "site_id"));
        clientId = textOf(jsonMember(reply, "client_id"));
    } catch (...) {
        failure = std::current_exception();
    }
    // After registered() an older reply returns here without clearing m_loading, which by then
    // belongs to the new load.
    if (!*alive || generation != m_generation)
        co_return;
    m_loading = false;
    // m_nextOffset is unchanged, so the next load() asks for the failed page again.
    if (failure) {
        m_error = beaconFailureText(failure, enrollment_text::discoveriesFailed);
        emit changed();
        co_return;
    }
    // Rows are merged by protocol and identifier. A tag that appears again on a later page
    // replaces its data but keeps its place, so it is listed once and its tick stays valid.
    for (const Json& row : rows) {
        const QString key = textIn(row, "protocol") + QLatin1Char(':') + textIn(row, "identifier");
        if (!m_rows.contains(key))
            m_keys.append(key);
        m_rows.insert(key, row);
    }
    m_nextOffset = next;
    // Permission, site and client are taken from the latest page and apply to the whole list.
    m_canManage = canManage;
    m_siteId = siteId;
    m_replyClientId = clientId;
    emit changed();
}

// At the limit of maxTicked, ticked rows stay enabled so that they can be unticked, while the
// others are disabled.
bool BeaconDiscoveriesState::canTick(const QString& key) const
{
    return m_canManage && m_rows.contains(key) && (m_selection.contains(key) || m_selection.size() < maxTicked);
}

void BeaconDiscoveriesState::toggle(const QString& key)
{
    if (!canTick(key))
        return;
    // removeOne() returns false when the key was not ticked, and then it is added.
    if (!m_selection.removeOne(key))
        m_selection.append(key);
    emit changed();
}

// Builds the rows in the order in which the tags were first seen. A time or signal strength that
// is missing or unreadable is left out of the subtitle.
QVariantList BeaconDiscoveriesState::rowList() const
{
    QVariantList list;
    for (const QString& key : m_keys) {
        const Json& row = m_rows[key];
        const QString mac = textIn(row, "mac_address");
        QStringList subtitle{isolatedText(textIn(row, "protocol"))};
        if (const Json* seen = jsonMember(row, "last_seen"); seen && seen->is_string()) {
            if (const std::optional<qint64> ms = asset_values::dateMs(seen)) {
                const QDateTime local = QDateTime::fromMSecsSinceEpoch(*ms).toLocalTime();
                subtitle.append(QLocale().toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ')
                                + QLocale().toString(local.time(), QStringLiteral("HH:mm")));
            }
        }
        if (const Json* rssi = jsonMember(row, "rssi_dbm"); rssi && !rssi->is_null())
            subtitle.append(isolatedText(asset_values::text(rssi)) + QStringLiteral(" dBm"));
        list.append(QVariantMap{{"key", key},
                                {"title", mac.isEmpty() ? textIn(row, "identifier") : mac},
                                {"subtitle", subtitle.join(QStringLiteral(" · "))},
                                {"ticked", m_selection.contains(key)},
                                {"enabled", canTick(key)}});
    }
    return list;
}

// Makes the form for the ticked tags in the order they were ticked, with the site and client of
// the last reply. The caller owns the result.
std::unique_ptr<BeaconEnrollmentState> BeaconDiscoveriesState::makeEnrollment() const
{
    QList<Json> tags;
    for (const QString& key : m_selection)
        tags.append(m_rows.value(key));
    // Operations given at construction take precedence; otherwise they are made for the map
    // client.
    BeaconEnrollmentApi operations =
        m_enrollment ? *m_enrollment : BeaconEnrollmentApi::forMap(m_api.data(), m_replyClientId);
    return std::make_unique<BeaconEnrollmentState>(std::move(operations), m_siteId, m_replyClientId, m_receiverId,
                                                   std::move(tags));
}

// Starts the list over after an enrolment, because the discoveries have changed on the platform.
// The generation is raised first, so a page still on its way cannot refill the emptied list.
void BeaconDiscoveriesState::registered()
{
    ++m_generation;
    m_selection.clear();
    m_keys.clear();
    m_rows.clear();
    // The offset and the loading flag must both be reset, or load() would return at once after the
    // last page or during a running load.
    m_nextOffset = 0;
    m_loading = false;
    m_error.reset();
    emit tagsChanged();
    load();
}

} // namespace vantorel
