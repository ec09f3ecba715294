#pragma once

#include "core/json.h"
#include "core/one_shot.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <map>
#include <optional>

namespace vantorel {

class KioskApi;
class SecureStore;

/// What the platform issues for one kiosk token: the screen, the asset it shows and, for a
/// screen that works offline, the handset credential it syncs under. The handset token is a
/// secret: nothing here logs or prints it.
class KioskProvisioning
{
public:
    KioskProvisioning(qint64 screenId, std::optional<qint64> assetId, QString assetReference, QString unbindCodeHash,
                      bool offlineEnabled, std::optional<QString> handsetToken, std::optional<QString> handsetId);

    qint64 screenId() const { return m_screenId; }
    const std::optional<qint64>& assetId() const { return m_assetId; }
    const QString& assetReference() const { return m_assetReference; }
    const QString& unbindCodeHash() const { return m_unbindCodeHash; }
    bool offlineEnabled() const { return m_offlineEnabled; }
    const std::optional<QString>& handsetToken() const { return m_handsetToken; }
    const std::optional<QString>& handsetId() const { return m_handsetId; }

    /// Reads a bundle; a missing or mistyped member throws std::invalid_argument naming the
    /// member (never its value).
    static KioskProvisioning fromJson(const Json& object);
    /// None for missing or empty text and for anything fromJson refuses.
    static std::optional<KioskProvisioning> decode(const QString& text);
    /// "screen_id", "asset_id", "asset_reference", "unbind_code_hash", "offline_enabled" and,
    /// with a handset token only, "handset" with "token" and "handset_id".
    OrderedJson toJson() const;

    bool operator==(const KioskProvisioning& other) const = default;

private:
    qint64 m_screenId;
    std::optional<qint64> m_assetId;
    QString m_assetReference;
    QString m_unbindCodeHash;
    bool m_offlineEnabled;
    std::optional<QString> m_handsetToken;
    std::optional<QString> m_handsetId;
};

/// The platform's word on a kiosk screen: retired, or active with the asset it is bound to.
struct KioskStatus
{
    bool retired = false;
    std::optional<qint64> assetId;

    bool operator==(const KioskStatus& other) const = default;
};

/// The kiosk identity of this device: the kiosk token a shared screen was enrolled with and
/// the provisioning bundle issued for it, kept in the secure store. Each bundle is keyed by a
/// digest of its token, so a bundle can never be read under a token it was not issued for.
class KioskIdentity
{
public:
    static constexpr const char* tokenKey = "vantorel.kiosk_token";
    /// The older place of the bundle, read only when the token's own key holds none.
    static constexpr const char* provisioningKey = "vantorel.kiosk_provisioning";
    static constexpr const char* pendingUnbindReportKey = "vantorel.kiosk_pending_unbind_report";

    /// provisioningKey + "." + the SHA-256 hex digest of the token's UTF-8 bytes.
    static QString provisioningKeyFor(const QString& token);

    /// `store` is not owned and must outlive the identity.
    explicit KioskIdentity(SecureStore& store);
    ~KioskIdentity();
    KioskIdentity(const KioskIdentity&) = delete;
    KioskIdentity& operator=(const KioskIdentity&) = delete;

    /// The start step the boot screen awaits first; it completes at once and changes nothing.
    QCoro::Task<> init();

    /// The stored kiosk token, or none (an empty value reads as none).
    QCoro::Task<std::optional<QString>> token();
    /// The kiosk start page (platform origin, "/kiosk/", the token, "/"), or none.
    QCoro::Task<std::optional<QUrl>> startUrl();
    /// Stores a token captured from a kiosk start page and sets KioskMode active; a new token
    /// drops the old token's bundle and the older fallback bundle.
    QCoro::Task<> store(QString token);
    /// Deletes the token and its bundles, ending kiosk mode. With `keepForReport` the old
    /// token is kept aside for an unbind report.
    QCoro::Task<> clear(bool keepForReport = false);

    /// The stored token's bundle (else the fallback's when it names no other token), or none;
    /// none too when the token changed while it was read.
    QCoro::Task<std::optional<KioskProvisioning>> provisioning();
    /// The stored bundle, else the one `api` issues, stored; none without a token, on any
    /// failure, and when the token changed on the way. One request per token runs at a time:
    /// a second caller shares the first one's answer.
    QCoro::Task<std::optional<KioskProvisioning>> ensureProvisioning(KioskApi& api);
    /// Stores `bundle` under `token`'s key while `token` is the stored one; a bundle whose
    /// token was replaced while it was written is deleted again.
    QCoro::Task<> storeProvisioning(KioskProvisioning bundle, QString token);

    /// The token of a kiosk start page address on the platform ("/kiosk/" + 40 or more of
    /// A-Z, a-z, 0-9, "_", "-" + "/"), or none.
    static std::optional<QString> tokenFromNavigation(const QUrl& address);

private:
    QCoro::Task<std::optional<KioskProvisioning>> fetchMissingProvisioning(KioskApi& api, QString token);
    /// The stored token, with KioskMode set by what was read.
    QCoro::Task<std::optional<QString>> readToken();

    SecureStore& m_store;
    std::map<QString, std::optional<OneShot<std::optional<KioskProvisioning>>>> m_inFlight;
};

} // namespace vantorel
