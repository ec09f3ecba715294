/*
 * Fetches one pre-start record for a website user and then the images that this record lists. Both
 * requests run between two session checks, so a reply is handed on only if the same session is
 * still in place after it arrives. A fetch validates the reply before it fills the set of allowed
 * media paths, and media serves only paths in that set, so a fetch has to succeed first. The
 * pinned session, the allowed paths and the client id live on the object and carry over from call
 * to call.
 */
#include "prestart/api/native_prestart_answers_api.h"

#include "core/validation.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/native_history_session.h"
#include "prestart/api/prestart_history_checks.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace vantorel {

namespace {

constexpr size_t maxRecordAnswers = 2000;
constexpr size_t maxRecordDocuments = 2000;
constexpr size_t maxAnswerPhotos = 100;
constexpr qsizetype maxRecordTextCharacters = 100000;

const QString nativePrestartRecordPath = QStringLiteral("/map-view/native-prestart/");

[[noreturn]] void incompleteAnswers()
{
    throw LiveMapException(native_prestart_text::incompleteAnswers.toString());
}

// The text's length in UTF-16 units, counted from its UTF-8 bytes: one per character, two for
// those beyond the basic plane.
qsizetype utf16Units(std::string_view utf8)
{
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, and a lead byte from 0xF0 starts a four-byte
        // character, which UTF-16 stores as a surrogate pair. So the bytes C3 A9 count 1 and F0 9F
        // 98 80 count 2.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

bool isRecordText(const Json* value)
{
    return value && value->is_string() && utf16Units(value->get_ref<const std::string&>()) <= maxRecordTextCharacters;
}

bool isOptionalRecordText(const Json* value)
{
    return prestart_history_checks::isAbsent(value) || isRecordText(value);
}

bool isRecordBoolean(const Json* value)
{
    return value && value->is_boolean();
}

bool isRecordChoice(const Json* value, std::initializer_list<std::string_view> texts)
{
    if (!value || !value->is_string())
        return false;
    const std::string& text = value->get_ref<const std::string&>();
    for (const std::string_view allowed : texts) {
        if (text == allowed)
            return true;
    }
    return false;
}

// The member `name`, or `fallback` when that is absent or null.
const Json* recordMemberOr(const Json& object, std::string_view name, std::string_view fallback)
{
    const Json* value = jsonMember(object, name);
    return prestart_history_checks::isAbsent(value) ? jsonMember(object, fallback) : value;
}

bool isRecordTextEqual(const Json* value, const QString& expected)
{
    return value && value->is_string() && jsonQString(value->get_ref<const std::string&>()) == expected;
}

bool recordAnswerHolds(const Json& answer, const std::string& photoBase, const std::string& photoQuery,
                 QSet<QString>& paths)
{
    if (!answer.is_object() || !isRecordBoolean(jsonMember(answer, "answer"))
        || !isRecordBoolean(jsonMember(answer, "answer_no_operates")))
        return false;
    // An empty string passes as text, but null does not. The fallback name is tried only when the
    // first is null or missing, so a first member of the wrong type fails the answer.
    if (!isRecordText(recordMemberOr(answer, "title", "question_title")) || !isRecordText(jsonMember(answer, "question_context"))
        || !isRecordText(recordMemberOr(answer, "answer_no_description", "description")))
        return false;
    const Json* photos = jsonMember(answer, "photos");
    if (!photos || !photos->is_array() || photos->size() > maxAnswerPhotos)
        return false;
    for (const Json& photo : *photos) {
        const std::optional<qint64> id = prestart_history_checks::validId(jsonMember(photo, "id"));
        const Json* url = jsonMember(photo, "url");
        if (!id || !url || !url->is_string())
            return false;
        // The URL is rebuilt from the checked id and has to match exactly, so a reply cannot list
        // any other path for media. For record 42, photo 7 and asset 9 it is
        // /map-view/native-prestart/42/photos/7/?asset_id=9.
        const std::string expected = photoBase + std::to_string(*id) + photoQuery;
        if (url->get_ref<const std::string&>() != expected)
            return false;
        // If a later photo fails, this path stays in the set, which checkReply then discards by
        // throwing.
        paths.insert(jsonQString(expected));
    }
    return true;
}

bool recordDocumentHolds(const Json& document)
{
    return document.is_object() && isRecordText(jsonMember(document, "title"))
        && isRecordBoolean(jsonMember(document, "is_signed"));
}

} // namespace

NativePrestartAccountChangedException::NativePrestartAccountChangedException()
    : LiveMapException(native_prestart_text::accountChanged.toString())
{ }

NativePrestartAnswersApi::NativePrestartAnswersApi(LiveMapApi& client, std::shared_ptr<NativeHistorySession> session,
                                                   const QString& websiteUserId, IsCurrent isCurrent)
    : m_client(client)
    , m_session(std::move(session))
    , m_websiteUserId(websiteUserId)
    , m_isCurrent(std::move(isCurrent))
{
    if (!validation::isEntityId(websiteUserId))
        incompleteAnswers();
    // The parameters were moved from above, so the members are tested. An empty function would
    // otherwise throw only once verify calls it.
    if (!m_session || !m_isCurrent)
        throw std::invalid_argument("A pre-start answers client needs its tab's session and current check");
}

// Returns the session text to send, or throws. The first session that passes is pinned and later
// calls have to read the same text, so one object serves one session for its whole life and a new
// session needs a new object.
QCoro::Task<QString> NativePrestartAnswersApi::verify()
{
    if (!m_isCurrent())
        throw NativePrestartAccountChangedException();
    std::optional<QString> session;
    try {
        auto read = m_session->read();
        session = co_await read;
    } catch (const LiveMapException& error) {
        // A missing sign-in is said as it is; any other trouble with the session is a change of it.
        if (!error.needsSignIn())
            throw NativePrestartAccountChangedException();
        throw;
    }
    // The account may have changed while the read was suspended, so the answer from before it no
    // longer counts.
    if (!m_isCurrent())
        throw NativePrestartAccountChangedException();
    if (!session || session->isEmpty())
        throw LiveMapException(live_map_text::sessionExpired.toString(), {.needsSignIn = true});
    if (m_pinned && *m_pinned != *session)
        throw NativePrestartAccountChangedException();
    m_pinned = session;
    co_return *session;
}

template <typename T>
QCoro::Task<T> NativePrestartAnswersApi::guarded(QCoro::Task<T> request)
{
    std::optional<T> result;
    std::exception_ptr failure;
    try {
        result = co_await request;
    } catch (...) {
        // The exception is kept for later because C++ does not allow co_await inside a catch
        // block, and verify has to be awaited before the exception may go on to the caller.
        failure = std::current_exception();
    }
    // The session is checked again whatever the request did; its failure is the one that counts.
    auto after = verify();
    co_await after;
    if (failure)
        std::rethrow_exception(failure);
    // With no failure kept, the request has returned, so `result` holds a value here.
    co_return std::move(*result);
}

// Returns the reply's record once the checks have passed, and throws otherwise. The user, asset
// and client ids of the outer reply are compared as text, while the ids inside the record are read
// as integers.
Json NativePrestartAnswersApi::checkReply(const Json& reply, const QString& websiteUserId, const QString& assetId,
                                          const std::optional<QString>& clientId, const QString& prestartId,
                                          QSet<QString>& paths)
{
    using prestart_history_checks::isAbsent;
    const Json* version = jsonMember(reply, "version");
    // A version that is not an integer reads as none, which also differs from 1 and is refused.
    if (!version || jsonInt64(*version) != 1)
        incompleteAnswers();
    // A reply for another user is told apart from a malformed one: it throws the account
    // exception, as a changed session does.
    if (!isRecordTextEqual(jsonMember(reply, "website_user_id"), websiteUserId))
        throw NativePrestartAccountChangedException();
    if (!isRecordTextEqual(jsonMember(reply, "asset_id"), assetId))
        incompleteAnswers();
    const Json* replyClient = jsonMember(reply, "client_id");
    if (!isAbsent(replyClient)
        && (!replyClient->is_string()
            || !validation::isEntityId(jsonQString(replyClient->get_ref<const std::string&>()))))
        incompleteAnswers();
    // When the caller named a client, the reply has to echo it. Without one, a missing client id
    // or any well-formed one is accepted.
    if (clientId && !isRecordTextEqual(replyClient, *clientId))
        incompleteAnswers();

    const Json* record = jsonMember(reply, "record");
    if (!record || !record->is_object())
        incompleteAnswers();
    const qint64 prestartNumber = prestartId.toLongLong();
    const qint64 assetNumber = assetId.toLongLong();
    const Json* recordId = jsonMember(*record, "id");
    const Json* recordAsset = jsonMember(*record, "asset_id");
    if (!recordId || jsonInt64(*recordId) != prestartNumber || !recordAsset || jsonInt64(*recordAsset) != assetNumber
        || !prestart_history_checks::isPrestartStatus(jsonMember(*record, "pre_start_status"))
        || !isRecordBoolean(jsonMember(*record, "in_use"))
        || !isRecordChoice(jsonMember(*record, "outcome"), {"failed", "success-no", "success"}))
        incompleteAnswers();
    for (const char* name : {"asset_name", "asset_reference", "operator_name", "template_title"}) {
        if (!isRecordText(jsonMember(*record, name)))
            incompleteAnswers();
    }
    if (!isOptionalRecordText(jsonMember(*record, "observer_name"))
        || !isOptionalRecordText(jsonMember(*record, "operator_source")) || !prestart_history_checks::rowTimes(*record))
        incompleteAnswers();

    const Json* answers = jsonMember(*record, "answers");
    const Json* documents = jsonMember(*record, "documents");
    if (!answers || !answers->is_array() || answers->size() > maxRecordAnswers || !documents
        || !documents->is_array() || documents->size() > maxRecordDocuments)
        incompleteAnswers();
    const std::string base = nativePrestartRecordPath.toStdString() + prestartId.toStdString() + "/";
    const std::string query = "/?asset_id=" + assetId.toStdString();
    // Paths gather in a local set and join the caller's set only after the last check, so a throw
    // part-way adds nothing to it.
    QSet<QString> listed;
    for (const Json& answer : *answers) {
        if (!recordAnswerHolds(answer, base + "photos/", query, listed))
            incompleteAnswers();
    }
    for (const Json& document : *documents) {
        if (!recordDocumentHolds(document))
            incompleteAnswers();
    }
    const Json* signature = jsonMember(*record, "signature_url");
    if (!isAbsent(signature)) {
        const std::string expected = base + "signature" + query;
        const Json* hasSignature = jsonMember(*record, "has_signature");
        // A signature URL needs `has_signature` to be true as well as the exact path, such as
        // /map-view/native-prestart/42/signature/?asset_id=9.
        if (!signature->is_string() || signature->get_ref<const std::string&>() != expected || !hasSignature
            || !hasSignature->is_boolean() || !hasSignature->get<bool>())
            incompleteAnswers();
        listed.insert(jsonQString(expected));
    }
    paths.unite(listed);
    return *record;
}

QCoro::Task<Json> NativePrestartAnswersApi::fetch(QString assetId, std::optional<QString> clientId,
                                                  QString prestartId)
{
    // Malformed ids throw before the paths are cleared, so such a call leaves the images of the
    // previous record available.
    if (!validation::isEntityId(prestartId) || !validation::isEntityId(assetId)
        || (clientId && !validation::isEntityId(*clientId)))
        incompleteAnswers();
    // Cleared before the first await, so media refuses every path until a fetch succeeds, and a
    // failed fetch brings none of the old ones back.
    m_allowedPaths.clear();
    auto before = verify();
    const QString session = co_await before;
    const RequestContext context = clientId ? m_client.withMapClient({}, clientId) : RequestContext{};
    auto read = guarded(m_client.getJsonWithSession(
        context, nativePrestartRecordPath, session,
        {{QStringLiteral("asset_id"), assetId}, {QStringLiteral("prestart_id"), prestartId}}));
    const Json reply = co_await read;
    QSet<QString> paths;
    Json record = checkReply(reply, m_websiteUserId, assetId, clientId, prestartId, paths);
    const Json* replyClient = jsonMember(reply, "client_id");
    // The client id and the paths are replaced with no suspension between them, so a media call
    // cannot pair the paths of one record with the client id of another.
    m_clientId = replyClient && replyClient->is_string()
        ? std::optional(jsonQString(replyClient->get_ref<const std::string&>()))
        : std::nullopt;
    m_allowedPaths = std::move(paths);
    co_return record;
}

QCoro::Task<QByteArray> NativePrestartAnswersApi::media(QString path)
{
    auto before = verify();
    const QString session = co_await before;
    // The path has to equal a listed one exactly. It is tested after the await because a fetch may
    // clear the set while verify is suspended.
    if (!m_allowedPaths.contains(path))
        throw LiveMapException(native_prestart_text::imageNotOfPrestart.toString());
    const RequestContext context = m_clientId ? m_client.withMapClient({}, m_clientId) : RequestContext{};
    auto read = guarded(m_client.nativePrestartMedia(context, path, session));
    QByteArray bytes = co_await read;
    // A fetch that started meanwhile emptied the paths; a finished one may have listed it again.
    if (!m_allowedPaths.contains(path))
        throw NativePrestartAccountChangedException();
    co_return bytes;
}

} // namespace vantorel
