/*
 * Keeps the kiosk token and its provisioning bundle in the secure store, and fetches a bundle from
 * KioskApi when none is kept. The token can be replaced during any co_await, so the bundle methods
 * read it again after waiting and give up a result that belongs to another token.
 * ensureProvisioning joins callers on one run of fetchMissingProvisioning, which looks in the
 * store, asks the platform and stores the answer. Each readToken also sets KioskMode, so even a
 * plain query can switch it. KioskProvisioning converts the bundle from and to JSON.
 */
#include "kiosk/kiosk_identity.h"

#include "config.h"
#include "core/debug_log.h"
#include "core/digest.h"
#include "core/validation.h"
#include "kiosk/kiosk_api.h"
#include "kiosk/kiosk_mode.h"
#include "platform/platform_exception.h"
#include "platform/secure_store.h"

#include <QRegularExpression>

#include <stdexcept>

namespace vantorel {

namespace {

QString kioskTokenKey()
{
    return QString::fromLatin1(KioskIdentity::tokenKey);
}

QString kioskFallbackBundleKey()
{
    return QString::fromLatin1(KioskIdentity::provisioningKey);
}

// Turns a stored empty string into none, so callers test for presence alone.
std::optional<QString> kioskNonEmptyValue(std::optional<QString> value)
{
    if (value && value->isEmpty())
        value.reset();
    return value;
}

/// A member that may be absent or null: none then; `read` gives its value or none for a
/// wrong type, which throws naming the member.
template <typename T, typename Read>
std::optional<T> optionalBundleMember(const Json& object, std::string_view name, Read read)
{
    const Json* member = jsonMember(object, name);
    if (!member || member->is_null())
        return std::nullopt;
    std::optional<T> value = read(*member);
    if (!value)
        throw std::invalid_argument("\"" + std::string(name) + "\" has the wrong type");
    return value;
}

} // namespace

KioskProvisioning::KioskProvisioning(qint64 screenId, std::optional<qint64> assetId, QString assetReference,
                                     QString unbindCodeHash, bool offlineEnabled, std::optional<QString> handsetToken,
                                     std::optional<QString> handsetId)
    : m_screenId(screenId)
    , m_assetId(assetId)
    , m_assetReference(std::move(assetReference))
    , m_unbindCodeHash(std::move(unbindCodeHash))
    , m_offlineEnabled(offlineEnabled)
    , m_handsetToken(std::move(handsetToken))
    , m_handsetId(std::move(handsetId))
{ }

// Only "screen_id" has to be present. {"screen_id": 7} gives screen 7 with no asset, empty texts,
// offline off and no handset, while a member of the wrong type throws.
KioskProvisioning KioskProvisioning::fromJson(const Json& object)
{
    if (!object.is_object())
        throw std::invalid_argument("the bundle is not a JSON object");
    const Json* screen = jsonMember(object, "screen_id");
    const std::optional<qint64> screenId = screen ? jsonInt64(*screen) : std::nullopt;
    if (!screenId)
        throw std::invalid_argument("\"screen_id\" is missing or not an integer");
    const auto readInt = [](const Json& value) { return jsonInt64(value); };
    const auto readText = [](const Json& value) { return jsonString(value); };
    const auto readBool = [](const Json& value) { return jsonBool(value); };
    std::optional<qint64> assetId = optionalBundleMember<qint64>(object, "asset_id", readInt);
    QString reference = optionalBundleMember<QString>(object, "asset_reference", readText).value_or(QString());
    QString unbind = optionalBundleMember<QString>(object, "unbind_code_hash", readText).value_or(QString());
    const bool offline = optionalBundleMember<bool>(object, "offline_enabled", readBool).value_or(false);
    std::optional<QString> handsetToken;
    std::optional<QString> handsetId;
    // A "handset" that is null or not an object counts as absent. Inside an object, a mistyped
    // "token" or "handset_id" still refuses the whole bundle.
    if (const Json* handset = jsonMember(object, "handset"); handset && handset->is_object()) {
        handsetToken = optionalBundleMember<QString>(*handset, "token", readText);
        handsetId = optionalBundleMember<QString>(*handset, "handset_id", readText);
    }
    return KioskProvisioning(*screenId, assetId, std::move(reference), std::move(unbind), offline,
                             std::move(handsetToken), std::move(handsetId));
}

std::optional<KioskProvisioning> KioskProvisioning::decode(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    try {
        return fromJson(decodeJson(text.toUtf8()));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Writes what fromJson reads back. A handset id without a handset token is left out, so such a
// bundle does not compare equal after a round trip. The owning token is not part of it;
// storeProvisioning adds that.
OrderedJson KioskProvisioning::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["screen_id"] = m_screenId;
    object["asset_id"] = m_assetId ? OrderedJson(*m_assetId) : OrderedJson(nullptr);
    object["asset_reference"] = m_assetReference.toStdString();
    object["unbind_code_hash"] = m_unbindCodeHash.toStdString();
    object["offline_enabled"] = m_offlineEnabled;
    if (m_handsetToken) {
        OrderedJson handset = OrderedJson::object();
        handset["token"] = m_handsetToken->toStdString();
        handset["handset_id"] = m_handsetId ? OrderedJson(m_handsetId->toStdString()) : OrderedJson(nullptr);
        object["handset"] = std::move(handset);
    }
    return object;
}

QString KioskIdentity::provisioningKeyFor(const QString& token)
{
    return kioskFallbackBundleKey() + QLatin1Char('.') + sha256Hex(QStringView(token));
}

KioskIdentity::KioskIdentity(SecureStore& store)
    : m_store(store)
{ }

KioskIdentity::~KioskIdentity() = default;

QCoro::Task<> KioskIdentity::init()
{
    co_return;
}

QCoro::Task<std::optional<QString>> KioskIdentity::readToken()
{
    // If this read throws, KioskMode stays as it was. Only a completed read that finds nothing
    // switches it off.
    auto read = m_store.read(kioskTokenKey());
    const std::optional<QString> value = kioskNonEmptyValue(co_await read);
    // A token read from the store is one the identity holds, from an earlier run too.
    KioskMode::setActive(value.has_value());
    co_return value;
}

QCoro::Task<std::optional<QString>> KioskIdentity::token()
{
    auto read = readToken();
    co_return co_await read;
}

QCoro::Task<std::optional<QUrl>> KioskIdentity::startUrl()
{
    auto read = readToken();
    const std::optional<QString> value = co_await read;
    if (!value)
        co_return std::nullopt;
    // The address has the shape tokenFromNavigation takes apart, so a token captured there comes
    // back unchanged from its own start page.
    co_return QUrl(VantorelConfig::platformOrigin() + QStringLiteral("/kiosk/") + *value + QLatin1Char('/'));
}

// Storing the same token again rewrites it and leaves its bundles alone. KioskMode turns active
// only after every store step has succeeded.
QCoro::Task<> KioskIdentity::store(QString token)
{
    auto readPrevious = m_store.read(kioskTokenKey());
    const std::optional<QString> previous = kioskNonEmptyValue(co_await readPrevious);
    // Also true when nothing was stored. The fallback bundle may name no owner, and provisioning()
    // would then accept it for the new token, so it has to go before that token is written.
    if (previous != token) {
        auto dropFallback = m_store.remove(kioskFallbackBundleKey());
        co_await dropFallback;
    }
    auto write = m_store.write(kioskTokenKey(), token);
    co_await write;
    // The old bundle can go after the write, because its key comes from the old token and is not
    // looked up under the new one.
    if (previous && *previous != token) {
        auto dropOld = m_store.remove(provisioningKeyFor(*previous));
        co_await dropOld;
    }
    KioskMode::setActive(true);
    vnLog(logtag::kiosk, QStringLiteral("token stored (%1 chars)").arg(token.size()));
}

QCoro::Task<> KioskIdentity::clear(bool keepForReport)
{
    // Read before anything is removed, because both the report copy and the bundle's key are
    // derived from the old token. It bypasses readToken, so KioskMode does not change until the
    // end.
    auto readPrevious = m_store.read(kioskTokenKey());
    const std::optional<QString> previous = kioskNonEmptyValue(co_await readPrevious);
    // The copy is written before the token is removed, so a failure in between does not lose the
    // token the report needs.
    if (keepForReport && previous) {
        auto keep = m_store.write(QString::fromLatin1(pendingUnbindReportKey), *previous);
        co_await keep;
    }
    auto dropToken = m_store.remove(kioskTokenKey());
    co_await dropToken;
    auto dropFallback = m_store.remove(kioskFallbackBundleKey());
    co_await dropFallback;
    if (previous) {
        auto dropBundle = m_store.remove(provisioningKeyFor(*previous));
        co_await dropBundle;
    }
    KioskMode::setActive(false);
    vnLog(logtag::kiosk,
          QStringLiteral("token cleared (report pending: %1)")
              .arg(keepForReport ? QStringLiteral("true") : QStringLiteral("false")));
}

// A store failure passes to the caller as an exception; only a bundle that cannot be read as one
// becomes none.
QCoro::Task<std::optional<KioskProvisioning>> KioskIdentity::provisioning()
{
    auto readFirst = readToken();
    const std::optional<QString> token = co_await readFirst;
    if (!token)
        co_return std::nullopt;
    auto readOwn = m_store.read(provisioningKeyFor(*token));
    std::optional<QString> text = kioskNonEmptyValue(co_await readOwn);
    // An empty value under the token's own key also leads to the fallback.
    if (!text) {
        auto readFallback = m_store.read(kioskFallbackBundleKey());
        text = kioskNonEmptyValue(co_await readFallback);
    }
    // The text was looked up for the first token. If another was stored while the reads waited,
    // the bundle is not for the current screen.
    auto readAgain = readToken();
    const std::optional<QString> after = co_await readAgain;
    if (!text || after != token)
        co_return std::nullopt;
    try {
        const Json object = decodeJson(text->toUtf8());
        // A bundle names the token it was issued for; one of another token is not this screen's.
        if (const Json* owner = jsonMember(object, "kiosk_token"); owner && jsonString(*owner) != token)
            co_return std::nullopt;
        // Text without a "kiosk_token" member gets here too and is taken as this token's. A
        // "kiosk_token" that is not a string was refused above.
        co_return KioskProvisioning::fromJson(object);
    } catch (const std::exception&) {
        // A damaged bundle counts as none, so fetchMissingProvisioning asks for a new one and
        // writes it over the damaged text when that sits under the token's own key.
        co_return std::nullopt;
    }
}

// Callers with the same token await one run, kept in m_inFlight under that token. Each of them
// tries to remove the entry afterwards, but only if it still holds their own run. Say A and B
// share run 1: A removes it, C starts run 2, and B then finds run 2 and leaves it in place.
QCoro::Task<std::optional<KioskProvisioning>> KioskIdentity::ensureProvisioning(KioskApi& api)
{
    std::optional<QString> token;
    try {
        auto read = readToken();
        token = co_await read;
    } catch (const PlatformException& failure) {
        vnLog(logtag::kiosk, QStringLiteral("could not read the kiosk token: %1").arg(QString::fromUtf8(failure.what())));
    }
    if (!token)
        co_return std::nullopt;
    const QString key = *token;
    // The run uses this identity and `api` by reference, so both must live until it ends. The key
    // is captured by value and stays the token the run was started for.
    OneShot<std::optional<KioskProvisioning>> run =
        sharedRun(m_inFlight[key], [this, &api, key] { return fetchMissingProvisioning(api, key); });
    std::optional<KioskProvisioning> bundle;
    try {
        bundle = co_await run;
    } catch (const PlatformException& failure) {
        // The secure store failed; its text never holds a stored value.
        vnLog(logtag::kiosk, QStringLiteral("could not keep the provisioning: %1").arg(QString::fromUtf8(failure.what())));
    }
    // Whoever sees its run end first lets the next call start afresh.
    if (const auto found = m_inFlight.find(key); found != m_inFlight.end() && found->second == run)
        m_inFlight.erase(found);
    co_return bundle;
}

// Reads the token after each wait and returns none once it differs from `token`, the one the
// shared run is keyed by.
QCoro::Task<std::optional<KioskProvisioning>> KioskIdentity::fetchMissingProvisioning(KioskApi& api, QString token)
{
    auto readStored = provisioning();
    std::optional<KioskProvisioning> stored = co_await readStored;
    // provisioning() answers for whichever token is stored at that moment, so its result counts
    // only if that is still `token`.
    auto readToken1 = readToken();
    if (co_await readToken1 != token)
        co_return std::nullopt;
    if (stored)
        co_return stored;
    // Asked only when nothing usable is stored, since every answer issues a credential.
    auto ask = api.provision(token);
    std::optional<KioskProvisioning> bundle = co_await ask;
    if (!bundle)
        co_return std::nullopt;
    // The request can take up to KioskApi::timeLimit, long enough for a new enrolment. A bundle
    // for the replaced token is then not stored.
    auto readToken2 = readToken();
    if (co_await readToken2 != token)
        co_return std::nullopt;
    auto keep = storeProvisioning(*bundle, token);
    co_await keep;
    // storeProvisioning does not report whether it kept the bundle, so the token is read once more
    // before the bundle is handed out.
    auto readToken3 = readToken();
    if (co_await readToken3 != token)
        co_return std::nullopt;
    co_return bundle;
}

// Writes first and checks afterwards, because the store offers no step here that tests the token
// and writes at once.
QCoro::Task<> KioskIdentity::storeProvisioning(KioskProvisioning bundle, QString token)
{
    if (token.isEmpty())
        co_return;
    auto readBefore = readToken();
    if (co_await readBefore != token)
        co_return;
    OrderedJson stored = bundle.toJson();
    // Names the owner inside the bundle, which provisioning() compares with the stored token.
    // fromJson ignores this member.
    stored["kiosk_token"] = token.toStdString();
    const QString key = provisioningKeyFor(token);
    auto write = m_store.write(key, QString::fromUtf8(encodeJson(stored)));
    co_await write;
    auto readAfter = readToken();
    bool stillOurs = co_await readAfter == token;
    // The fallback goes only once the new bundle is written and the token still holds, so a failed
    // write leaves it readable. Removing it is another wait, hence one more look at the token.
    if (stillOurs) {
        auto dropFallback = m_store.remove(kioskFallbackBundleKey());
        co_await dropFallback;
        auto readLast = readToken();
        stillOurs = co_await readLast == token;
    }
    if (!stillOurs) {
        // The screen was enrolled again meanwhile: this bundle belongs to no stored token.
        auto drop = m_store.remove(key);
        co_await drop;
        co_return;
    }
    vnLog(logtag::kiosk, QStringLiteral("provisioned screen %1 (offline: %2)")
                             .arg(bundle.screenId())
                             .arg(bundle.offlineEnabled() ? QStringLiteral("true") : QStringLiteral("false")));
}

// Looks at the path alone, so a query or fragment makes no difference. The minimum length keeps
// "/kiosk/state/" from reading as a token, and "/kiosk/<token>/provision/" fails because the whole
// path must match.
std::optional<QString> KioskIdentity::tokenFromNavigation(const QUrl& address)
{
    static const QRegularExpression pattern =
        validation::wholeStringPattern(QStringLiteral("/kiosk/([A-Za-z0-9_-]{40,})/"));
    if (!VantorelConfig::isPlatformUrl(address))
        return std::nullopt;
    // Matched in its encoded form: an escape such as "%2F" keeps its "%", which the pattern does
    // not allow.
    const QRegularExpressionMatch match = pattern.match(address.path(QUrl::FullyEncoded));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

} // namespace vantorel
