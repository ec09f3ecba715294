/*
 * Keeps unfinished pre-start drafts on disk, one folder per asset scope and inside it one folder
 * per guide version, holding draft.json and its photos. The store's methods find the scope folder,
 * queue a step for it on the shared draftChain(), and for file work hand saveDraftFiles() or
 * loadDraftFiles() to a pool thread. Saving writes photos before the document that names them, and
 * loading checks the document against the scope before using it. A separate in-memory table
 * records which editor holds which draft.
 */
#include "prestart/prestart_draft_store.h"

#include "core/digest.h"
#include "core/iso_date_time.h"
#include "core/origin.h"
#include "core/pool_task.h"
#include "core/private_files.h"
#include "core/serial_chain.h"
#include "core/uuid.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace vantorel {

namespace {

const char* const draftFileName = "draft.json";

[[noreturn]] void refuseDraft(const char* sentence)
{
    throw PrestartDraftFormatError(sentence);
}

bool draftMatches(const QRegularExpression& pattern, const QString& text)
{
    return pattern.match(text).hasMatch();
}

// One per thread: saves and loads of different folders run on pool threads at once.
QRegularExpression wholeDraftPattern(const char* pattern,
                                     QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)), options);
}

bool isDraftUuid(const QString& text)
{
    // The pattern below would refuse both of these: the all-zero id fails its variant digit, which
    // must be 8, 9, a or b, and the all-f id also fails its version digit.
    if (text == QLatin1String("00000000-0000-0000-0000-000000000000")
        || text.compare(QLatin1String("ffffffff-ffff-ffff-ffff-ffffffffffff"), Qt::CaseInsensitive) == 0)
        return true;
    thread_local const QRegularExpression uuid = wholeDraftPattern(
        "[0-9a-f]{8}-[0-9a-f]{4}-[0-8][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}", QRegularExpression::CaseInsensitiveOption);
    return draftMatches(uuid, text);
}

bool isBareOrigin(const QString& origin)
{
    const QUrl url(origin, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty() || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return false;
    // Rebuilding from the parts and comparing text accepts just one spelling per server. A
    // spelled-out default port, such as :443 for https, or a capital in the host gives a different
    // text and is refused. Without this, one server could lead to several scope folders, since the
    // origin goes into assetKey().
    QUrl rebuilt;
    rebuilt.setScheme(url.scheme());
    rebuilt.setHost(url.host());
    if (url.port() != -1 && url.port() != web_origin::defaultPort(url.scheme()))
        rebuilt.setPort(url.port());
    return rebuilt.toString(QUrl::FullyEncoded) == origin;
}

// The photo's stored name keeps a short plain extension and falls back to ".jpg" otherwise.
QString draftPhotoName(const QString& id, const QString& source)
{
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot).toLower();
    // "IMG_1.HEIC" keeps ".heic"; a name with no dot leaves the extension empty, which fails the
    // pattern and becomes ".jpg". The result therefore has a dot right after the id, as
    // isOwnPhotoFile() demands on loading.
    thread_local const QRegularExpression plainExtension = wholeDraftPattern("\\.[a-z0-9]{1,8}");
    return id + (draftMatches(plainExtension, extension) ? extension : QStringLiteral(".jpg"));
}

bool writeDraftFileFlushed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // NewOnly fails if the path already exists, so another file is never overwritten here. The
    // permissions are narrowed before the first byte is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    // flush() hands Qt's buffer to the system first; fsync() on the handle would not cover bytes
    // still held in the QFile.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // The rename that follows must never publish a file whose bytes are still in flight.
    return ::fsync(file.handle()) == 0;
}

// Puts `bytes` at `destination` whole or not at all: a sibling temporary file renamed over it.
bool replaceDraftFile(const QString& destination, const QByteArray& bytes)
{
    const QString temporary = destination + QLatin1Char('.') + uuidV4() + QStringLiteral(".tmp");
    std::error_code error;
    const bool written = writeDraftFileFlushed(temporary, bytes);
    if (written)
        std::filesystem::rename(temporary.toStdString(), destination.toStdString(), error);
    // Whether the write or the rename failed, the destination still has its former content, and
    // the partial temporary file is removed.
    if (!written || error) {
        QFile::remove(temporary);
        return false;
    }
    private_files::syncFolder(QFileInfo(destination).path());
    return true;
}

// A QSet has no fixed iteration order, so the ids are sorted to give the same set the same text on
// each save.
OrderedJson sortedIds(const QSet<qint64>& ids)
{
    QList<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    OrderedJson list = OrderedJson::array();
    for (const qint64 id : sorted)
        list.push_back(id);
    return list;
}

// The order here protects the previous draft: new photos are copied in, then the document is
// replaced, and only then are files it no longer names deleted. A save that stops before the
// replacement leaves the old document with its photos in place. Sweeping earlier could delete a
// photo the old document still names.
void saveDraftFiles(const QString& guideFolder, const OrderedJson& scopeJson, const PrestartDraft& draft)
{
    qsizetype photoCount = 0;
    for (const PrestartDraftAnswer& answer : draft.answers)
        photoCount += answer.photos.size();
    // These limits are checked before the disk is touched. Photos are counted over the whole
    // draft, not per answer, and text sizes are in QString's UTF-16 units.
    const bool tooLarge = !isDraftUuid(draft.submissionUuid) || draft.answers.size() > PrestartDraftStore::maxAnswers
        || draft.hours.size() > PrestartDraftStore::maxReadingChars
        || draft.kilometres.size() > PrestartDraftStore::maxReadingChars || photoCount > PrestartDraftStore::maxPhotos
        || std::any_of(draft.answers.begin(), draft.answers.end(), [](const PrestartDraftAnswer& answer) {
               return answer.key.size() > PrestartDraftStore::maxKeyChars
                   || answer.description.size() > PrestartDraftStore::maxDescriptionChars;
           });
    if (tooLarge)
        refuseDraft("Pre-start draft is too large.");
    if (!private_files::ensureFolder(guideFolder))
        refuseDraft("A draft photo could not be saved.");

    QSet<QString> kept;
    QSet<QString> seenIds;
    OrderedJson answers = OrderedJson::array();
    for (const PrestartDraftAnswer& answer : draft.answers) {
        OrderedJson photos = OrderedJson::array();
        for (const PrestartDraftPhoto& photo : answer.photos) {
            // Ids must be unique across all answers, because they name files in one shared folder;
            // a repeat would make two photos share one copy.
            if (!isDraftUuid(photo.id) || seenIds.contains(photo.id))
                refuseDraft("Invalid draft photo identity.");
            seenIds.insert(photo.id);
            // After a load, the path points at the stored copy itself. Saving again then finds the
            // destination present and skips the copy, but the source must still exist and fit the
            // size limit.
            const QFileInfo source(photo.path);
            if (!source.isFile() || source.size() > PrestartDraftStore::maxPhotoBytes)
                refuseDraft("A draft photo could not be saved.");
            const QString name = draftPhotoName(photo.id, photo.path);
            kept.insert(name);
            const QString destination = QDir(guideFolder).filePath(name);
            // A photo is never rewritten under the same id: a copy in place is the one kept.
            if (!QFileInfo::exists(destination)) {
                QFile input(photo.path);
                if (!input.open(QIODevice::ReadOnly))
                    refuseDraft("A draft photo could not be saved.");
                const QByteArray bytes = input.readAll();
                // The size is tested again on the bytes read, since the source may have grown
                // after the check above.
                if (bytes.size() > PrestartDraftStore::maxPhotoBytes || !replaceDraftFile(destination, bytes))
                    refuseDraft("A draft photo could not be saved.");
            }
            photos.push_back(OrderedJson{{"id", photo.id.toStdString()}, {"file", name.toStdString()}});
        }
        OrderedJson entry = OrderedJson::object();
        entry["key"] = answer.key.toStdString();
        entry["answer"] = answer.answer ? OrderedJson(*answer.answer) : OrderedJson(nullptr);
        // An unanswered item is an empty optional, which does not equal false. The flag is thus
        // stored as true just for an explicit "no" with stillOperates set; with a null answer it
        // is written as false.
        entry["still_operates"] = answer.answer == false && answer.stillOperates;
        entry["description"] = answer.description.toStdString();
        entry["image_unavailable"] = answer.imageUnavailable;
        entry["photos"] = std::move(photos);
        answers.push_back(std::move(entry));
    }

    OrderedJson document = OrderedJson::object();
    document["version"] = 2;
    document["scope"] = scopeJson;
    document["pre_start_status"] = "0";
    document["submission_uuid"] = draft.submissionUuid.toStdString();
    document["saved_at"] = isoUtcText(draft.savedAt.toUTC()).toStdString();
    document["answers"] = std::move(answers);
    document["hours"] = draft.hours.toStdString();
    document["kilometres"] = draft.kilometres.toStdString();
    document["observer_id"] = draft.observerId ? OrderedJson(*draft.observerId) : OrderedJson(nullptr);
    document["opened_documents"] = sortedIds(draft.openedDocuments);
    document["signed_documents"] = sortedIds(draft.signedDocuments);
    const QByteArray text = encodeJson(document);
    // loadDraftFiles() applies the same limit, so a document that could not be read back is not
    // written. Photos copied before this refusal stay until a later successful save sweeps them.
    if (text.size() > PrestartDraftStore::maxDocumentBytes)
        refuseDraft("Pre-start draft is too large.");
    if (!replaceDraftFile(QDir(guideFolder).filePath(QString::fromLatin1(draftFileName)), text))
        throw std::runtime_error("The pre-start draft could not be written.");

    // Photos dropped from the draft and whatever an interrupted save left go now.
    const QStringList present = QDir(guideFolder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : present) {
        if (name != QLatin1String(draftFileName) && !kept.contains(name))
            QFile::remove(QDir(guideFolder).filePath(name));
    }
}

const OrderedJson& draftValue(const OrderedJson& object, std::string_view name)
{
    // The default value is JSON null, so an absent member and a null one look alike to callers.
    // Where the difference matters, they also ask jsonMember(). Being static, it can be returned
    // by reference.
    static const OrderedJson missing;
    const OrderedJson* value = jsonMember(object, name);
    return value ? *value : missing;
}

QString draftText(const OrderedJson& value)
{
    const std::optional<QString> text = jsonString(value);
    if (!text)
        throw PrestartDraftTypeError("A saved draft value is not a text.");
    return *text;
}

QSet<qint64> draftIdSet(const OrderedJson& value)
{
    if (!value.is_array())
        throw PrestartDraftTypeError("Saved draft document ids are not a list.");
    QSet<qint64> ids;
    for (const OrderedJson& item : value) {
        const std::optional<qint64> id = jsonInt64(item);
        if (!id)
            throw PrestartDraftTypeError("A saved draft document id is not an integer.");
        ids.insert(*id);
    }
    return ids;
}

// A stored file name is the photo's own only when it is a bare name in the draft folder.
bool isOwnPhotoFile(const QString& file, const QString& id)
{
    // The dot belongs to the test: without it, a longer name that merely begins with the id would
    // pass.
    return file.startsWith(id + QLatin1Char('.')) && !file.contains(QLatin1Char('/'))
        && !file.contains(QLatin1Char('\\')) && !file.contains(QChar(0));
}

// No document means no draft and gives nullopt, whereas a document that exists but fails a check
// throws. Nothing is changed or deleted on disk, so a refused draft stays until it is saved over
// or discarded.
std::optional<PrestartDraft> loadDraftFiles(const QString& guideFolder, const QByteArray& scopeText)
{
    const QFileInfo info(QDir(guideFolder).filePath(QString::fromLatin1(draftFileName)));
    if (!info.exists())
        return std::nullopt;
    if (info.size() > PrestartDraftStore::maxDocumentBytes)
        refuseDraft("Saved pre-start draft is too large.");
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The saved pre-start draft could not be read.");
    // Asking for one byte beyond the limit reveals a file that grew after the size check, without
    // reading all of it.
    const QByteArray bytes = file.read(PrestartDraftStore::maxDocumentBytes + 1);
    if (bytes.size() > PrestartDraftStore::maxDocumentBytes)
        refuseDraft("Saved pre-start draft is too large.");

    OrderedJson document;
    try {
        document = decodeOrderedJson(bytes);
    } catch (const JsonDecodeError&) {
        refuseDraft("Saved pre-start draft could not be verified.");
    }
    const std::optional<qint64> version = jsonInt64(draftValue(document, "version"));
    const OrderedJson& scope = draftValue(document, "scope");
    const OrderedJson& answers = draftValue(document, "answers");
    // The stored scope is encoded again and must equal the caller's scope text exactly, so a
    // document found in this folder but written for another account, operator or asset is refused.
    // A version that is no integer is an empty optional, which differs from both 1 and 2 and is
    // refused too.
    if (!document.is_object() || (version != 1 && version != 2) || draftValue(document, "pre_start_status") != "0"
        || scope.is_null() || encodeJson(scope) != scopeText || !answers.is_array()
        || answers.size() > size_t(PrestartDraftStore::maxAnswers))
        refuseDraft("Saved pre-start draft could not be verified.");

    PrestartDraft draft;
    const std::optional<QString> submission = jsonString(draftValue(document, "submission_uuid"));
    if (!submission || !isDraftUuid(*submission))
        refuseDraft("Saved draft identity is invalid.");
    draft.submissionUuid = *submission;
    const std::optional<IsoDateTime> savedAt = parseIsoDateTime(draftText(draftValue(document, "saved_at")));
    if (!savedAt)
        throw PrestartDraftTypeError("The saved draft's time is not an ISO-8601 time.");
    draft.savedAt = savedAt->time.toUTC();

    QSet<QString> keys;
    QSet<QString> photoIds;
    for (const OrderedJson& entry : answers) {
        const std::optional<QString> key = jsonString(draftValue(entry, "key"));
        const OrderedJson& given = draftValue(entry, "answer");
        const std::optional<QString> description = jsonString(draftValue(entry, "description"));
        // A null answer means not yet answered and is accepted, but a missing "answer" member is
        // not; draftValue() returns null for both, hence the extra jsonMember() test. A repeated
        // key refuses the whole draft.
        if (!entry.is_object() || !key || keys.contains(*key) || !(given.is_boolean() || given.is_null())
            || !jsonMember(entry, "answer") || !description)
            refuseDraft("Saved draft answers are invalid.");
        keys.insert(*key);
        PrestartDraftAnswer answer;
        answer.key = *key;
        answer.description = *description;
        if (given.is_boolean())
            answer.answer = given.get<bool>();
        // Anything but JSON true, including an absent member, reads as false, and the flag is
        // again dropped unless the answer is an explicit "no".
        answer.stillOperates = answer.answer == false && draftValue(entry, "still_operates") == true;
        answer.imageUnavailable = draftValue(entry, "image_unavailable") == true;

        OrderedJson photos = OrderedJson::array();
        // Version 2 holds a list of photos per answer; version 1 held at most one under "photo",
        // which is wrapped in a list so the loop below serves both. The next save writes version
        // 2.
        if (version == 2) {
            photos = draftValue(entry, "photos");
            if (!photos.is_array())
                refuseDraft("Saved draft photos are invalid.");
        } else if (const OrderedJson& single = draftValue(entry, "photo"); !single.is_null()) {
            photos.push_back(single);
        }
        // photoIds spans the answers read so far: with 3 photos already taken and 2 in this entry,
        // 5 is compared with the limit.
        if (photoIds.size() + qsizetype(photos.size()) > PrestartDraftStore::maxPhotos)
            refuseDraft("Saved draft has too many photos.");
        for (const OrderedJson& photo : photos) {
            const std::optional<QString> id = jsonString(draftValue(photo, "id"));
            const std::optional<QString> name = jsonString(draftValue(photo, "file"));
            if (!id || !isDraftUuid(*id) || photoIds.contains(*id) || !name || !isOwnPhotoFile(*name, *id))
                refuseDraft("Saved draft photo is invalid.");
            photoIds.insert(*id);
            const QFileInfo stored(QDir(guideFolder).filePath(*name));
            if (!stored.isFile() || stored.size() > PrestartDraftStore::maxPhotoBytes)
                refuseDraft("A saved draft photo is missing.");
            // The absolute path lets the draft be shown or saved again without knowing the guide
            // folder.
            answer.photos.append({*id, stored.absoluteFilePath()});
        }
        draft.answers.append(std::move(answer));
    }

    draft.hours = draftText(draftValue(document, "hours"));
    draft.kilometres = draftText(draftValue(document, "kilometres"));
    const OrderedJson& observer = draftValue(document, "observer_id");
    if (!observer.is_null()) {
        const std::optional<qint64> id = jsonInt64(observer);
        if (!id)
            throw PrestartDraftTypeError("The saved observer is not an integer.");
        draft.observerId = *id;
    }
    // A null observer means none was chosen, but the member itself must be present; the block
    // above cannot tell the two apart.
    if (!jsonMember(document, "observer_id"))
        throw PrestartDraftTypeError("The saved draft has no observer field.");
    draft.openedDocuments = draftIdSet(draftValue(document, "opened_documents"));
    draft.signedDocuments = draftIdSet(draftValue(document, "signed_documents"));
    return draft;
}

// Every store shares one order of operations per scope folder and one table of editors.
SerialChain& draftChain()
{
    static SerialChain chain;
    return chain;
}

// Maps a guide folder to the editor holding it. The pointer is compared and never dereferenced, so
// it serves purely as an identity. The table has no lock, so the chain steps that use it must stay
// on one thread and not move to the pool.
QHash<QString, const void*>& draftEditors()
{
    static QHash<QString, const void*> editors;
    return editors;
}

QString guideFolderOf(const QString& scopeFolder, const PrestartDraftScope& scope)
{
    return QDir(scopeFolder).filePath(scope.guideVersion());
}

} // namespace

PrestartDraftScope::PrestartDraftScope(QString origin, QString guideVersion, qint64 accountId, qint64 operatorId,
                                       qint64 assetId, bool kiosk)
    : m_origin(std::move(origin))
    , m_guideVersion(std::move(guideVersion))
    , m_accountId(accountId)
    , m_operatorId(operatorId)
    , m_assetId(assetId)
    , m_kiosk(kiosk)
{
    // The guide version becomes a folder name in guideFolderOf(); 64 lowercase hex digits leave no
    // room for a separator or "..". The checks read the members because the parameters have been
    // moved from.
    thread_local const QRegularExpression guideVersionPattern = wholeDraftPattern("[a-f0-9]{64}");
    if (!isBareOrigin(m_origin) || !draftMatches(guideVersionPattern, m_guideVersion) || m_accountId < 1
        || m_operatorId < 1 || m_assetId < 1)
        refuseDraft("Invalid pre-start draft scope.");
}

// The guide version is left out on purpose of this hash, so drafts for different versions of one
// asset share a scope folder and one queue in draftChain(). Changing the order or the types of the
// list gives other hashes, and drafts already saved would no longer be found.
QString PrestartDraftScope::assetKey() const
{
    OrderedJson list = OrderedJson::array();
    list.push_back(m_origin.toStdString());
    list.push_back(m_accountId);
    list.push_back(m_operatorId);
    list.push_back(m_kiosk);
    list.push_back(m_assetId);
    return sha256Hex(QByteArrayView(encodeJson(list)));
}

// loadDraftFiles() compares this object's encoded text with the stored one, so renaming, adding or
// reordering members makes earlier drafts unverifiable.
OrderedJson PrestartDraftScope::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object["origin"] = m_origin.toStdString();
    object["account_id"] = m_accountId;
    object["operator_id"] = m_operatorId;
    object["asset_id"] = m_assetId;
    object["kiosk"] = m_kiosk;
    object["guide_version"] = m_guideVersion.toStdString();
    return object;
}

// Hashes the encoded guide, so a change in its content, or in the order of its members, yields a
// new version and with it a separate draft folder.
QString prestartDraftGuideVersion(const OrderedJson& map)
{
    return sha256Hex(QByteArrayView(encodeJson(map)));
}

PrestartDraftStore::PrestartDraftStore(std::function<QCoro::Task<QString>()> supportDirectory)
    : m_supportDirectory(std::move(supportDirectory))
{ }

// The scope is held by reference across a suspension, so the caller must keep it alive until this
// finishes; the methods below do, by awaiting it with the scope in their own frame.
QCoro::Task<QString> PrestartDraftStore::scopeFolder(const PrestartDraftScope& scope)
{
    const QString support = co_await m_supportDirectory();
    co_return QDir(QDir(support).filePath(QStringLiteral("prestart_drafts"))).filePath(scope.assetKey());
}

// The scope and draft are taken by value and copied into the step, because the caller's objects
// may change or vanish while this waits behind earlier work on the same folder.
QCoro::Task<> PrestartDraftStore::save(PrestartDraftScope scope, PrestartDraft draft)
{
    const QString folder = co_await scopeFolder(scope);
    auto step = draftChain().run(folder, [folder, scope, draft]() -> QCoro::Task<> {
        auto work = onPool<bool>([guide = guideFolderOf(folder, scope), json = scope.toJson(), draft] {
            // The parents stay private too: the scope folder names who worked on which asset.
            private_files::ensureFolder(QFileInfo(guide).path());
            saveDraftFiles(guide, json, draft);
            return true;
        });
        co_await work;
    });
    co_await step;
}

// Queued under the same folder key as save() and discard(), so a load does not see a save of this
// asset half done.
QCoro::Task<std::optional<PrestartDraft>> PrestartDraftStore::load(PrestartDraftScope scope)
{
    const QString folder = co_await scopeFolder(scope);
    auto step = draftChain().run(folder, [folder, scope]() -> QCoro::Task<std::optional<PrestartDraft>> {
        auto work = onPool<std::optional<PrestartDraft>>(
            [guide = guideFolderOf(folder, scope), text = encodeJson(scope.toJson())] {
                return loadDraftFiles(guide, text);
            });
        co_return co_await work;
    });
    co_return co_await step;
}

// Removes the drafts of every guide version of the asset, not just the one in the scope. A folder
// that does not exist lists no versions and remove_all() reports no error for it, so discarding
// nothing succeeds. Editor claims are left as they are.
QCoro::Task<> PrestartDraftStore::discard(PrestartDraftScope scope)
{
    const QString folder = co_await scopeFolder(scope);
    auto step = draftChain().run(folder, [folder]() -> QCoro::Task<> {
        auto work = onPool<bool>([folder] {
            // The documents go first: a discard cut short leaves photos that the next save sweeps,
            // never a document that names a photo already deleted.
            const QDir scopeDir(folder);
            for (const QString& version : scopeDir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
                const QString guide = scopeDir.filePath(version);
                const QString document = QDir(guide).filePath(QString::fromLatin1(draftFileName));
                // A version folder may hold photos without a document, and QFile::remove() returns
                // false for a missing file, so existence is tested first.
                if (QFileInfo::exists(document) && !QFile::remove(document))
                    throw std::runtime_error("The pre-start drafts could not be deleted.");
                private_files::syncFolder(guide);
            }
            std::error_code error;
            std::filesystem::remove_all(folder.toStdString(), error);
            if (error)
                throw std::runtime_error("The pre-start drafts could not be deleted.");
            return true;
        });
        co_await work;
    });
    co_await step;
}

// Returns false when another editor holds this draft; claiming again with the same editor
// succeeds. The key includes the guide version, so two versions of one asset can be held by
// different editors. save(), load() and discard() do not consult the claim, so callers must honour
// it themselves.
QCoro::Task<bool> PrestartDraftStore::claim(PrestartDraftScope scope, const void* editor)
{
    const QString folder = co_await scopeFolder(scope);
    auto step = draftChain().run(folder, [key = guideFolderOf(folder, scope), editor]() -> QCoro::Task<bool> {
        QHash<QString, const void*>& editors = draftEditors();
        if (const auto held = editors.constFind(key); held != editors.constEnd() && held.value() != editor)
            co_return false;
        editors.insert(key, editor);
        co_return true;
    });
    co_return co_await step;
}

QCoro::Task<> PrestartDraftStore::release(PrestartDraftScope scope, const void* editor)
{
    const QString folder = co_await scopeFolder(scope);
    auto step = draftChain().run(folder, [key = guideFolderOf(folder, scope), editor]() -> QCoro::Task<> {
        QHash<QString, const void*>& editors = draftEditors();
        // An editor whose claim was refused can still call release() without freeing the holder's
        // claim; releasing a draft nobody holds does nothing.
        if (const auto held = editors.constFind(key); held != editors.constEnd() && held.value() == editor)
            editors.erase(held);
        co_return;
    });
    co_await step;
}

} // namespace vantorel
