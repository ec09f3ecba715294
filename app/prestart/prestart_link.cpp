/*
 * Turns a web address into a checked pre-start request and then finds the cached asset that the
 * request names. The address passes through its checks in order (origin, host, port, path, query,
 * single fields), and the first one that fails ends the reading with none, so a link read this way
 * holds normalised values. The lookup tries the cache first and asks the platform only when the
 * cache cannot answer in full. A usable answer is written to the cache and read back, so the
 * caller receives the cache's own record either way.
 */
#include "prestart/prestart_link.h"

#include "config.h"
#include "core/validation.h"
#include "prestart/api/api_client.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/sync_snapshot.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <stdexcept>

namespace vantorel {

namespace {

// Absent and invalid are kept apart because a missing id leaves the link usable, while an invalid
// one makes fromUri reject the whole link.
enum class IdRead {
    absent,
    valid,
    invalid
};

// Writes `out` only for a valid id; otherwise the caller's value stays as it was.
IdRead readId(const QString& text, std::optional<qint64>& out)
{
    if (text.isEmpty())
        return IdRead::absent;
    static const QRegularExpression digits = validation::wholeStringPattern(QStringLiteral("[0-9]{1,10}"));
    if (!digits.match(text).hasMatch())
        return IdRead::invalid;
    // Ten digits fit a qint64 without overflow. The range check still has work to do: "0" and
    // "2147483648" both match the pattern and are refused here, while "007" is accepted as 7.
    const qint64 value = text.toLongLong();
    if (value < 1 || value > 2147483647)
        return IdRead::invalid;
    out = value;
    return IdRead::valid;
}

/// Splits a query into its names and all their values, decoding each part; none when a part
/// holds an escape that does not decode.
std::optional<QHash<QString, QStringList>> readQuery(const QString& encodedQuery)
{
    QHash<QString, QStringList> items;
    if (encodedQuery.isEmpty())
        return items;
    static const QRegularExpression badEscape(QStringLiteral("%(?![0-9A-Fa-f]{2})"));
    for (const QString& part : encodedQuery.split(QLatin1Char('&'))) {
        if (part.isEmpty())
            continue;
        // Checked beforehand because fromPercentEncoding reports no error for a broken escape such
        // as "%4" or "%zz".
        if (badEscape.match(part).hasMatch())
            return std::nullopt;
        // Only the first equals sign divides the part: "a=b=c" gives the name "a" with the value
        // "b=c", and a part without one is a name with an empty value.
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        QString name = equals < 0 ? part : part.left(equals);
        QString value = equals < 0 ? QString() : part.mid(equals + 1);
        // Plus signs become spaces before the percent-decoding, so that an encoded plus survives:
        // "a+b%2Bc" reads as "a b+c".
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        const QByteArray nameBytes = QByteArray::fromPercentEncoding(name.toUtf8());
        const QByteArray valueBytes = QByteArray::fromPercentEncoding(value.toUtf8());
        const QString decodedName = QString::fromUtf8(nameBytes);
        const QString decodedValue = QString::fromUtf8(valueBytes);
        // A decoded part that is not UTF-8 cannot be read back exactly.
        if (decodedName.toUtf8() != nameBytes || decodedValue.toUtf8() != valueBytes)
            return std::nullopt;
        items[decodedName].append(decodedValue);
    }
    return items;
}

} // namespace

PrestartLink::PrestartLink(std::optional<QString> serial, std::optional<qint64> assetId,
                           std::optional<qint64> templateId, bool takingOver)
    : m_serial(std::move(serial))
    , m_assetId(assetId)
    , m_templateId(templateId)
    , m_takingOver(takingOver)
{
    // Tests the member, since the parameter has been moved from by now.
    if (!m_serial && !m_assetId)
        throw std::invalid_argument("A pre-start link needs a sticker code or an asset id.");
}

std::optional<PrestartLink> PrestartLink::fromUri(const QUrl& address, const QString& host)
{
    if (!address.isValid() || !VantorelConfig::isAllowedPlatformOrigin(address))
        return std::nullopt;
    if (address.host().toLower() != host.toLower())
        return std::nullopt;
    if (!address.userInfo().isEmpty())
        return std::nullopt;
    // QUrl gives -1 when the address names no port; 443 is the same port written out.
    if (address.port() != -1 && address.port() != 443)
        return std::nullopt;
    static const QStringList paths{QStringLiteral("/pre-start"), QStringLiteral("/pre-start/"),
                                   QStringLiteral("/pre-start-perform"), QStringLiteral("/pre-start-perform/")};
    if (!paths.contains(address.path(QUrl::FullyEncoded)))
        return std::nullopt;

    // The query is taken still encoded so that readQuery can split it first: an "%26" inside a
    // value must not act as a separator.
    const std::optional<QHash<QString, QStringList>> query = readQuery(address.query(QUrl::FullyEncoded));
    if (!query)
        return std::nullopt;
    static const QStringList known{
        QStringLiteral("pre_start_id"), QStringLiteral("asset_id"), QStringLiteral("pre_start_template_id"),
        QStringLiteral("taking_over"),  QStringLiteral("no_login"), QStringLiteral("action")};
    // A known name given twice is ambiguous and refuses the link; unknown names are ignored,
    // repeated or not.
    for (const QString& key : known)
        if (query->value(key).size() > 1)
            return std::nullopt;
    auto single = [&](const QString& key) {
        const QStringList values = query->value(key);
        return values.isEmpty() ? std::optional<QString>() : std::optional<QString>(values.first());
    };

    if (single(QStringLiteral("no_login")).value_or(QString()).trimmed().toLower() == QLatin1String("true"))
        return std::nullopt;
    const QString action = single(QStringLiteral("action")).value_or(QString());
    if (!action.isEmpty() && action != QLatin1String("take_over"))
        return std::nullopt;

    std::optional<qint64> assetId;
    std::optional<qint64> templateId;
    // A missing "asset_id" and an empty one both reach readId as empty text and count as absent.
    if (readId(single(QStringLiteral("asset_id")).value_or(QString()), assetId) == IdRead::invalid)
        return std::nullopt;
    if (readId(single(QStringLiteral("pre_start_template_id")).value_or(QString()), templateId) == IdRead::invalid)
        return std::nullopt;

    std::optional<QString> serial;
    // Normalises a typed or printed form of the code: " vqx 12 34 " becomes "VQX1234". A code of
    // nothing but white space counts as absent, and the link then needs an asset id.
    QString code = single(QStringLiteral("pre_start_id")).value_or(QString()).trimmed().toUpper();
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    code.remove(whiteSpace);
    if (!code.isEmpty()) {
        static const QRegularExpression sticker = validation::wholeStringPattern(QStringLiteral("(VQX)?[0-9]+"));
        if (!sticker.match(code).hasMatch())
            return std::nullopt;
        serial = code;
    }
    // A checklist template alone names no asset; returning here also keeps the constructor from
    // throwing.
    if (!serial && !assetId)
        return std::nullopt;
    const bool takingOver =
        action == QLatin1String("take_over") || single(QStringLiteral("taking_over")) == QStringLiteral("1");
    return PrestartLink(serial, assetId, templateId, takingOver);
}

QCoro::Task<std::optional<CachedAsset>> cachedAssetForLink(PrestartLink link, AssetCache& cache, VantorelApi& api,
                                                           std::function<bool()> stillCurrent)
{
    std::optional<CachedAsset> asset;
    if (link.serial()) {
        auto bySerial = cache.assetBySerial(*link.serial());
        asset = co_await bySerial;
    }
    // The sticker code wins: the link's asset id is tried only when the code is absent or finds
    // nothing.
    if (!asset && link.assetId()) {
        auto byId = cache.assetById(*link.assetId());
        asset = co_await byId;
    }
    if (asset && link.templateId()) {
        // A cached asset that does not list the wanted checklist falls through to the platform, as
        // its cached checklists may be out of date.
        auto listed = cache.guideIdsFor(asset->id);
        if ((co_await listed).contains(*link.templateId()))
            co_return asset;
    } else if (asset) {
        co_return asset;
    }

    // The asset the cache already knows is asked for by its id; else the link's own key.
    std::optional<qint64> askedId = asset ? std::optional<qint64>(asset->id) : link.assetId();
    ApiResult answer;
    if (!asset && link.serial()) {
        // Asked by sticker code, the platform decides which asset it is, so the link's own asset
        // id must not be held against the answer below.
        askedId.reset();
        auto asking = api.eligibilityBySerial(*link.serial());
        answer = co_await asking;
    } else {
        // An id is present here: it is the cached asset's, or the link has no sticker code and so
        // must carry an asset id.
        auto asking = api.eligibility(*askedId);
        answer = co_await asking;
    }
    if (!answer.accepted() || !answer.body)
        co_return asset;
    EligibilityResult eligibility;
    try {
        eligibility = EligibilityResult::fromJson(*answer.body);
    } catch (const SnapshotTypeError&) {
        co_return asset;
    }
    if (!eligibility.asset || (askedId && eligibility.asset->id != *askedId))
        co_return asset;
    // Asked after the last wait before the write, so a request dropped while the platform was
    // answering changes nothing in the cache.
    if (!stillCurrent())
        co_return asset;
    // Copied first, because the asset is moved into the cache on the next line.
    const qint64 repaired = eligibility.asset->id;
    auto writing = cache.upsertAsset(std::move(*eligibility.asset), std::move(eligibility.guides));
    co_await writing;
    auto readBack = cache.assetById(repaired);
    co_return co_await readBack;
}

} // namespace vantorel
