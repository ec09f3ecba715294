/*
 * Keeps one JSON file per account and reads, checks and replaces it whole. The public coroutines
 * queue a step on the chain under the file's path, and that step calls the synchronous methods of
 * the shared configuration, which do no queuing of their own. A read goes from path to bytes,
 * parsed members, envelope check and payload, and a write goes from encoding to a synced temporary
 * file and a rename over the target. File and content failures become an AccountDocumentError,
 * while wrong arguments become standard exceptions. Queued steps share ownership of the
 * configuration but hold the chain by reference, so the chain must outlive them.
 */
#include "core/account_document.h"
#include "core/origin.h"

#include "core/digest.h"
#include "core/private_files.h"
#include "core/uuid.h"
#include "core/wire_json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vantorel {

namespace {

using Error = AccountDocumentError;

// Uses Qt's own file name encoding outside Windows, so that std::filesystem names the same file
// that QFile opened.
std::filesystem::path nativePath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Returns only once the bytes are synced. On failure it leaves whatever was written in place, and
// removing it is up to the caller.
void writeFlushed(const QString& path, const QByteArray& bytes, bool mustBeNew)
{
    QFile file(path);
    // Truncation matters for a fixed temporary name: a longer leftover from a failed write would
    // otherwise keep its tail behind the new text.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Truncate;
    // With NewOnly an existing file makes the open fail, so a unique name that is already taken is
    // reported and not overwritten.
    if (mustBeNew)
        mode |= QIODevice::NewOnly;
    // Documents hold an account's own data: only its user may read them.
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The permissions given to open() apply only when it creates the file. Setting them again
    // covers a reused temporary file that already had wider ones.
    if (!file.open(mode, ownerOnly) || !file.setPermissions(ownerOnly))
        throw Error(Error::Kind::WriteFailed, Error::Reason::FileSystem, "temporary file could not be created");
    // flush() hands QFile's buffer to the system. The sync below works on the raw handle and would
    // miss bytes still held in that buffer.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw Error(Error::Kind::WriteFailed, Error::Reason::FileSystem, "temporary file could not be written");
#ifdef Q_OS_WIN
    const int synced = _commit(file.handle());
#else
    const int synced = ::fsync(file.handle());
#endif
    if (synced != 0)
        throw Error(Error::Kind::WriteFailed, Error::Reason::FileSystem, "temporary file could not be synced to disk");
    file.close();
    // close() returns nothing, so the error state is the only sign that it failed.
    if (file.error() != QFileDevice::NoError)
        throw Error(Error::Kind::WriteFailed, Error::Reason::FileSystem, "temporary file could not be closed");
}

// What the file holds, sized by its length as last seen rather than by the cap, and at most one
// byte past the cap: that byte tells a file that grew since its length was checked.
QByteArray readUpTo(QFile& file, qint64 expected, qint64 cap)
{
    // The extra byte leaves room for the read that finds the end. With 100 bytes expected and a
    // cap of 1000 the buffer is 101 bytes, 100 are filled, and the next read returns 0 without any
    // resize.
    QByteArray bytes(qsizetype(std::min(expected, cap) + 1), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        // A full buffer means the file is longer than expected. In the same example it grows from
        // 101 to 202, 404, 808 and then 1001, and once 1001 bytes are filled the loop stops
        // because the cap is passed.
        if (filled == bytes.size()) {
            if (filled > cap)
                break;
            bytes.resize(qsizetype(std::min(cap + 1, qint64(filled) * 2)));
        }
        const qint64 got = file.read(bytes.data() + filled, bytes.size() - filled);
        // Both the end of the file (0) and an error (-1) end the loop, so the caller must look at
        // file.error() before it uses the bytes.
        if (got <= 0)
            break;
        filled += qsizetype(got);
    }
    bytes.truncate(filled);
    return bytes;
}

void renameOver(const QString& from, const QString& to)
{
    // QFile::rename refuses an existing target; the file system's rename replaces it in one step.
    std::error_code failure;
    // The overload with an error code does not throw filesystem_error, so a failed rename reaches
    // callers as the same error type as other write failures.
    std::filesystem::rename(nativePath(from), nativePath(to), failure);
    if (failure)
        throw Error(Error::Kind::WriteFailed, Error::Reason::FileSystem, "document could not replace the old file");
    // Until the folder is on disk, a power cut can bring the old file back under the name.
    if (!private_files::syncFolder(QFileInfo(to).absolutePath()))
        throw Error(Error::Kind::WriteFailed, Error::Reason::FileSystem, "document folder could not be synced to disk");
}

} // namespace

QString serialisedOrigin(const QUrl& address)
{
    if (!address.isValid() || address.scheme().isEmpty() || address.host().isEmpty())
        throw std::invalid_argument("an origin needs an address with a scheme and a host");
    if (!address.userInfo().isEmpty())
        throw std::invalid_argument("an origin address must not carry user information");
    const QString scheme = address.scheme().toLower();
    // The fully encoded form turns an international host name into ASCII, so its two spellings
    // give one origin text.
    QString host = address.host(QUrl::FullyEncoded).toLower();
    // QUrl gives an IPv6 host without its brackets. They are put back so that its colons cannot be
    // confused with the one before the port.
    if (host.contains(u':'))
        host = u'[' + host + u']';
    QString origin = scheme + QStringLiteral("://") + host;
    // port() is -1 when the address names none. A written default port is dropped as well, so both
    // spellings lead to the same account and the same file.
    const int port = address.port();
    if (port >= 0 && port != web_origin::defaultPort(scheme))
        origin += u':' + QString::number(port);
    return origin;
}

DocumentAccount::DocumentAccount(QString origin, qint64 websiteUserId)
    : m_origin(std::move(origin))
    , m_websiteUserId(websiteUserId)
{
    // The checks use the members because the origin parameter has already been moved from.
    if (m_websiteUserId < 1)
        throw std::invalid_argument("a document account needs a website user id of at least 1");
    // The origin must survive parsing and serialising unchanged, which refuses upper case, a path,
    // a trailing slash or a written default port. The file name is a digest of this text, so two
    // spellings of one origin would mean two files.
    const QUrl parsed(m_origin, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty() || serialisedOrigin(parsed) != m_origin)
        throw std::invalid_argument("a document account needs a serialised origin");
}

DocumentAccount DocumentAccount::fromAddress(const QUrl& platformAddress, qint64 websiteUserId)
{
    return DocumentAccount(serialisedOrigin(platformAddress), websiteUserId);
}

std::optional<DocumentAccount> DocumentAccount::fromNamespace(const QString& accountNamespace)
{
    // Without a bar the id becomes 0, which the constructor refuses, so such text ends as none
    // like any other malformed namespace.
    const qsizetype bar = accountNamespace.lastIndexOf(u'|');
    bool number = false;
    const qint64 userId = bar < 0 ? 0 : accountNamespace.mid(bar + 1).toLongLong(&number);
    try {
        DocumentAccount account(accountNamespace.left(bar), number ? userId : 0);
        // toLongLong() also accepts forms such as "007" or "+7". Building the namespace again
        // gives "7", which differs from the input, so only the exact form is taken.
        if (account.accountNamespace() == accountNamespace)
            return account;
    } catch (const std::invalid_argument&) {
    }
    return std::nullopt;
}

QString DocumentAccount::accountNamespace() const
{
    return m_origin + u'|' + QString::number(m_websiteUserId);
}

QString DocumentAccount::namespaceDigest() const
{
    return sha256Hex(QStringView(accountNamespace()));
}

// The folder, member names and account form in these kinds are the format on disk. Changing one
// makes existing files either not found or refused by the envelope check.
AccountDocumentKind AccountDocumentKind::mapViews()
{
    return {
        QStringLiteral("map_views"), {}, 524288, DocumentAccountMembers::OriginAndUserId, QStringLiteral("document")};
}

// The empty payload member puts the payload's members directly beside "version" and the account
// members. Of the kinds built here only this one does so, and only such a kind is accepted by
// readMembersNow() and replaceEncodedNow().
AccountDocumentKind AccountDocumentKind::nativeMapSync()
{
    return {QStringLiteral("native_map_sync"), {}, 33554432, DocumentAccountMembers::OriginAndUserId, {}};
}

AccountDocumentKind AccountDocumentKind::savedTabs()
{
    return {
        QStringLiteral("saved_tabs"), {}, 2097152, DocumentAccountMembers::OriginAndUserId, QStringLiteral("document")};
}

AccountDocumentKind AccountDocumentKind::workspaces()
{
    AccountDocumentKind kind{
        QStringLiteral("workspaces"), {}, 1048576, DocumentAccountMembers::Namespace, QStringLiteral("workspace")};
    // An update of this kind does not look at the old file, so its change function gets no current
    // payload and an unreadable file does not stop the write.
    kind.readBeforeWrite = false;
    // The next write truncates and reuses the one temporary name, so leftovers cannot pile up and
    // no clean-up of the folder is needed.
    kind.temporaryName = TemporaryFileName::FixedSibling;
    return kind;
}

AccountDocumentKind AccountDocumentKind::historyBookmarks()
{
    return {QStringLiteral("history_bookmarks"),
            {},
            4194304,
            DocumentAccountMembers::NamespaceDigest,
            QStringLiteral("groups")};
}

AccountDocumentKind AccountDocumentKind::historyDataPreferences()
{
    AccountDocumentKind kind{QStringLiteral("history_data_preferences"),
                             {},
                             1048576,
                             DocumentAccountMembers::Namespace,
                             QStringLiteral("preferences")};
    // As with workspaces, a write goes ahead without reading the old file, but the temporary name
    // stays unique here.
    kind.readBeforeWrite = false;
    return kind;
}

AccountDocumentKind AccountDocumentKind::assetControlViews()
{
    return {QStringLiteral("asset_control_views"),
            {},
            32768,
            DocumentAccountMembers::OriginAndUserIdText,
            QStringLiteral("preferences")};
}

AccountDocumentError::AccountDocumentError(Kind kind, Reason reason, const std::string& detail)
    : std::runtime_error("account document: " + detail)
    , m_kind(kind)
    , m_reason(reason)
{ }

// Everything the synchronous methods need. The store and its queued steps share one const
// instance, so a step can finish after its store is gone.
struct AccountDocumentStore::Config
{
    struct OpenedPaths
    {
        std::mutex lock;
        QSet<QString> paths;
    };

    AccountDocumentKind kind;
    BaseDirectory baseDirectory;
    // Held by pointer because a mutex cannot be moved while the configuration is, and because
    // const methods must still be able to record a path.
    std::shared_ptr<OpenedPaths> opened = std::make_shared<OpenedPaths>();

    // Once per path and store: a write that was killed half-way left its unique temporary
    // sibling behind; nothing of this process writes one of them before its first open. Files
    // and folders that are open to other users are narrowed to the owner.
    void tidyOnFirstOpen(const QString& path) const
    {
        {
            // The lock covers only the lookup and the insertion. The path is recorded before any
            // file work, so a second call for it returns at once and cannot sweep away a temporary
            // file that is in use by then.
            const std::lock_guard guard(opened->lock);
            if (opened->paths.contains(path))
                return;
            opened->paths.insert(path);
        }
        // Folders and files of earlier versions were open to other users.
        private_files::restrictFolder(baseOf(path));
        private_files::restrictFolder(QFileInfo(path).absolutePath());
        private_files::restrictFile(path);
        if (kind.temporaryName != TemporaryFileName::UniqueSibling)
            return;
        const QFileInfo target(path);
        const QString name = target.fileName();
        // Leftovers are recognised only in this form, lower-case and without braces, so it has to
        // stay in step with the names that replaceWith() builds from uuidV4().
        static const QString uuidPattern =
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
        const QRegularExpression sibling(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(name) + QStringLiteral("\\.") + uuidPattern + QStringLiteral("\\.tmp")));
        const QDir folder = target.absoluteDir();
        // The wildcard is only a coarse filter and the anchored pattern decides. A file called
        // "<name>.notes.tmp" passes the first but not the second, so it is kept.
        for (const QString& entry : folder.entryList({name + QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden)) {
            if (sibling.match(entry).hasMatch())
                QFile::remove(folder.filePath(entry));
        }
    }

    // The result is also the key of the chain and of the opened paths, so one file must have one
    // spelling, which is why it is made absolute and cleaned. With base "/data" and folder
    // "map_views" it is "/data/map_views/<digest>.json".
    QString filePath(const DocumentAccount& account) const
    {
        const QString base = baseDirectory ? baseDirectory() : QString();
        // An empty base would otherwise give a path relative to the current directory.
        if (base.isEmpty())
            throw std::logic_error("the base directory of account documents is unknown");
        const QDir folder(kind.folder.isEmpty() ? base : QDir(base).filePath(kind.folder));
        return QDir::cleanPath(
            folder.absoluteFilePath(account.namespaceDigest() + kind.suffix + QStringLiteral(".json")));
    }

    // The base directory of a path that filePath() gave.
    QString baseOf(const QString& path) const
    {
        // Goes up one level when the kind has a folder, so "/data/map_views/<digest>.json" gives
        // "/data". This relies on the kind's folder being a single name.
        const QString folder = QFileInfo(path).absolutePath();
        return kind.folder.isEmpty() ? folder : QFileInfo(folder).absolutePath();
    }

    // The account members in the kind's form, in writing order.
    QList<std::pair<std::string, OrderedJson>> accountMembers(const DocumentAccount& account) const
    {
        // Writing and checking both take their members from this list, so the two cannot drift
        // apart. isEnvelopeMember() must know the same names.
        switch (kind.accountMembers) {
        case DocumentAccountMembers::OriginAndUserId:
            return {{"origin", account.origin().toStdString()}, {"website_user_id", account.websiteUserId()}};
        case DocumentAccountMembers::OriginAndUserIdText:
            return {{"origin", account.origin().toStdString()},
                    {"website_user_id", QString::number(account.websiteUserId()).toStdString()}};
        case DocumentAccountMembers::Namespace:
            return {{"account", account.accountNamespace().toStdString()}};
        case DocumentAccountMembers::NamespaceDigest:
            return {{"account", account.namespaceDigest().toStdString()}};
        }
        return {};
    }

    bool isEnvelopeMember(const std::string& name) const
    {
        // The names depend on the kind: "account" is an ordinary payload name where the account is
        // stored as origin and user id.
        if (name == "version")
            return true;
        if (kind.accountMembers == DocumentAccountMembers::Namespace
            || kind.accountMembers == DocumentAccountMembers::NamespaceDigest)
            return name == "account";
        return name == "origin" || name == "website_user_id";
    }

    // The file's bytes, checked against the cap; none when there is no file.
    std::optional<QByteArray> readBytes(const DocumentAccount& account) const
    {
        const QString path = filePath(account);
        tidyOnFirstOpen(path);
        const QFileInfo info(path);
        if (!info.exists())
            return std::nullopt;
        if (!info.isFile())
            throw Error(Error::Kind::Unreadable, Error::Reason::NotAFile, "the document path is not a file");
        // Refusing by size first means an oversized file is neither opened nor loaded.
        if (info.size() > kind.maxBytes)
            throw Error(Error::Kind::Unreadable, Error::Reason::FileTooLarge, "the document file is over its cap");

        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(Error::Kind::ReadFailed, Error::Reason::FileSystem, "the document file could not be opened");
        const QByteArray bytes = readUpTo(file, info.size(), kind.maxBytes);
        // readUpTo() stops at an error just as it does at the end, so without this check a partly
        // read file would pass for a complete one.
        if (file.error() != QFileDevice::NoError)
            throw Error(Error::Kind::ReadFailed, Error::Reason::FileSystem, "the document file could not be read");
        // The file may have grown since its size was taken. readUpTo() then returns one byte more
        // than the cap, which is enough to refuse it here.
        if (bytes.size() > kind.maxBytes)
            throw Error(Error::Kind::Unreadable, Error::Reason::FileTooLarge, "the document file is over its cap");
        return bytes;
    }

    // The envelope's version and account members, which `stored` looks up.
    template <typename Stored>
    void checkEnvelope(const DocumentAccount& account, Stored stored) const
    {
        // The version is checked before the account, so a file of another version is not reported
        // as belonging to someone else. A numeric 1.0 passes, the text "1" does not.
        const OrderedJson* version = stored("version");
        if (!version || !version->is_number() || *version != 1)
            throw Error(Error::Kind::Unreadable, Error::Reason::WrongVersion, "the document is not version 1");
        for (const auto& [name, expected] : accountMembers(account)) {
            const OrderedJson* member = stored(name);
            // Numbers compare by value, so a user id stored as 7.0 still names account 7.
            if (!member || *member != expected)
                throw Error(Error::Kind::Unreadable, Error::Reason::OtherAccount,
                            "the document belongs to another account");
        }
    }

    // `take` runs while the text is still being parsed, before the envelope has been checked. A
    // caller must therefore drop everything it has collected when this throws.
    bool readMembersNow(const DocumentAccount& account, FunctionRef<void(std::string_view, WireValue)> take) const
    {
        if (!kind.payloadMember.isEmpty())
            throw std::logic_error("only a payload that stands in the envelope is read member by member");
        const std::optional<QByteArray> bytes = readBytes(account);
        if (!bytes)
            return false;
        // The transparent comparison lets the lookup below use a string_view without building a
        // string.
        std::map<std::string, OrderedJson, std::less<>> envelope;
        // A payload member that fails its reader fails the read only once the envelope is known
        // good, as a read of the whole document reports the envelope first.
        std::exception_ptr payloadFailure;
        bool object = false;
        try {
            object = readWireMembers(*bytes, [&](std::string_view name, WireValue value) {
                if (isEnvelopeMember(std::string(name))) {
                    envelope.emplace(std::string(name), orderedJsonOf(value));
                    return;
                }
                // After the first failure later payload members are skipped, but parsing goes on
                // because envelope members may stand behind them.
                if (payloadFailure)
                    return;
                // Catching here also keeps a JsonDecodeError thrown by `take` away from the outer
                // handler, which would report the whole document as not JSON.
                try {
                    take(name, value);
                } catch (...) {
                    payloadFailure = std::current_exception();
                }
            });
        } catch (const JsonDecodeError& error) {
            throw Error(Error::Kind::Unreadable, Error::Reason::NotJson, error.what());
        }
        if (!object)
            throw Error(Error::Kind::Unreadable, Error::Reason::NotAnObject, "the document is not a JSON object");
        checkEnvelope(account, [&envelope](std::string_view name) -> const OrderedJson* {
            const auto found = envelope.find(name);
            return found == envelope.end() ? nullptr : &found->second;
        });
        // Rethrown outside the parsing block, so the caller gets the original exception unchanged.
        if (payloadFailure)
            std::rethrow_exception(payloadFailure);
        return true;
    }

    std::optional<OrderedJson> readNow(const DocumentAccount& account) const
    {
        const std::optional<QByteArray> bytes = readBytes(account);
        if (!bytes)
            return std::nullopt;
        OrderedJson document;
        try {
            document = decodeOrderedJson(*bytes);
        } catch (const JsonDecodeError& error) {
            throw Error(Error::Kind::Unreadable, Error::Reason::NotJson, error.what());
        }
        if (!document.is_object())
            throw Error(Error::Kind::Unreadable, Error::Reason::NotAnObject, "the document is not a JSON object");
        checkEnvelope(account, [&document](const std::string& name) { return jsonMember(document, name); });

        // The envelope members are left out so that the payload can go back into encode(), which
        // refuses their names. The values are moved, which is possible because the envelope check
        // is already done.
        if (kind.payloadMember.isEmpty()) {
            OrderedJson payload = OrderedJson::object();
            for (auto it = document.begin(); it != document.end(); ++it) {
                if (!isEnvelopeMember(it.key()))
                    payload[it.key()] = std::move(it.value());
            }
            return payload;
        }
        const OrderedJson* payload = jsonMember(document, kind.payloadMember.toStdString());
        // If the kind expects an object, a payload member holding an array is refused just like a
        // missing one.
        if (!payload || payload->type() != kind.payloadType)
            throw Error(Error::Kind::Unreadable, Error::Reason::WrongPayload,
                        "the document's payload is missing or of the wrong type");
        return *payload;
    }

    // A payload of the wrong shape is the caller's mistake and therefore an invalid_argument, not
    // a document error. The cap is not checked here but by replaceWith() and checkFits().
    QByteArray encode(const DocumentAccount& account, const OrderedJson& payload) const
    {
        EncodedMembers members;
        if (kind.payloadMember.isEmpty()) {
            if (!payload.is_object())
                throw std::invalid_argument("a payload that stands in the envelope must be an object");
            for (auto it = payload.begin(); it != payload.end(); ++it)
                members.append({it.key(), encodeJson(it.value())});
        } else {
            if (payload.type() != kind.payloadType)
                throw std::invalid_argument("the payload is not of the kind's type");
            members.append({kind.payloadMember.toStdString(), encodeJson(payload)});
        }
        return assemble(account, std::move(members), !kind.payloadMember.isEmpty());
    }

    // The envelope around payload members that are JSON text already.
    QByteArray assemble(const DocumentAccount& account, EncodedMembers payload, bool nested) const
    {
        // The values in this list are JSON text, so "1" is written as the number 1.
        EncodedMembers members{{"version", "1"}};
        for (const auto& [name, value] : accountMembers(account))
            members.append({name, encodeJson(value)});
        for (auto& [name, value] : payload) {
            // A payload with its own "version" would put that name into the object twice. A nested
            // payload is a single member named by the kind, so its inner names cannot clash.
            if (!nested && isEnvelopeMember(name))
                throw std::invalid_argument("a payload member has the name of an envelope member");
            members.append({name, std::move(value)});
        }
        // Names compare byte by byte, so "origin" comes before "version" and that before
        // "website_user_id", with payload members sorted in between.
        if (kind.envelopeOrder == EnvelopeOrder::ByName)
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        QByteArray text(1, '{');
        // Only an estimate for the reservation: 2 for the braces and 8 per member for quotes,
        // colon, comma and some escapes. "version" counts 7 + 1 + 8 = 16 where 12 are written. If
        // escapes need more, the text simply grows.
        qsizetype size = 2;
        for (const auto& [name, value] : std::as_const(members))
            size += qsizetype(name.size()) + value.size() + 8;
        text.reserve(size);
        bool first = true;
        for (const auto& [name, value] : std::as_const(members)) {
            if (!first)
                text += ',';
            first = false;
            // Appended in place: a large member is copied once.
            text += encodeJson(OrderedJson(name));
            text += ':';
            text += value;
        }
        text += '}';
        return text;
    }

    void replaceNow(const DocumentAccount& account, const OrderedJson& payload, const WriteCheck& check) const
    {
        // Encoding is passed as a function so that it runs only after the first check has allowed
        // the write.
        replaceWith(
            account, [&] { return encode(account, payload); }, check);
    }

    template <typename Encode>
    void replaceWith(const DocumentAccount& account, Encode encodeText, const WriteCheck& check) const
    {
        // The order limits what a refused write leaves behind: the cap is checked before folders
        // or files are created, and the target stays untouched until the rename.
        const QString path = filePath(account);
        tidyOnFirstOpen(path);
        if (check)
            check(DocumentWriteStage::BeforeEncoding);
        const QByteArray bytes = encodeText();
        if (bytes.size() > kind.maxBytes)
            throw Error(Error::Kind::TooLarge, Error::Reason::EncodingTooLarge, "the new document is over its cap");

        if (!private_files::ensureFolder(baseOf(path)) || !private_files::ensureFolder(QFileInfo(path).absolutePath()))
            throw Error(Error::Kind::WriteFailed, Error::Reason::FileSystem,
                        "the document folder could not be created");
        if (check)
            check(DocumentWriteStage::FolderReady);

        // Both forms stand beside the target, which keeps the rename within one folder.
        const bool unique = kind.temporaryName == TemporaryFileName::UniqueSibling;
        const QString temporary =
            unique ? path + u'.' + uuidV4() + QStringLiteral(".tmp") : path + QStringLiteral(".tmp");
        // This also covers an exception from the last check. A unique temporary file is removed
        // because no later write would reuse its name, while a fixed one stays for the next write
        // to truncate.
        try {
            writeFlushed(temporary, bytes, unique);
            if (check)
                check(DocumentWriteStage::BeforeRename);
            renameOver(temporary, path);
        } catch (...) {
            if (unique)
                QFile::remove(temporary);
            throw;
        }
    }
};

AccountDocumentStore::AccountDocumentStore(AccountDocumentKind kind, SerialChain& chain, BaseDirectory baseDirectory)
    : m_config(std::make_shared<const Config>(Config{std::move(kind), std::move(baseDirectory)}))
    , m_chain(chain)
{
    // The cap defaults to 0, so a kind that never set one is refused here and not at its first
    // write.
    if (m_config->kind.maxBytes <= 0)
        throw std::invalid_argument("an account document kind needs a byte cap");
}

const AccountDocumentKind& AccountDocumentStore::kind() const
{
    return m_config->kind;
}

QString AccountDocumentStore::filePath(const DocumentAccount& account) const
{
    return m_config->filePath(account);
}

void AccountDocumentStore::checkFits(const DocumentAccount& account, const OrderedJson& payload) const
{
    // Encodes the whole payload just to measure it, including the envelope, and touches no file.
    if (m_config->encode(account, payload).size() > m_config->kind.maxBytes)
        throw Error(Error::Kind::TooLarge, Error::Reason::EncodingTooLarge, "the new document is over its cap");
}

std::optional<OrderedJson> AccountDocumentStore::readNow(const DocumentAccount& account) const
{
    return m_config->readNow(account);
}

bool AccountDocumentStore::readMembersNow(const DocumentAccount& account,
                                          FunctionRef<void(std::string_view name, WireValue value)> take) const
{
    return m_config->readMembersNow(account, take);
}

void AccountDocumentStore::replaceNow(const DocumentAccount& account, const OrderedJson& payload,
                                      const WriteCheck& check) const
{
    m_config->replaceNow(account, payload, check);
}

void AccountDocumentStore::replaceEncodedNow(const DocumentAccount& account,
                                             const std::function<EncodedMembers()>& encode,
                                             const WriteCheck& check) const
{
    // With a payload member set, these members would be written beside the envelope, where
    // readNow() does not look for the payload.
    if (!m_config->kind.payloadMember.isEmpty())
        throw std::invalid_argument("encoded members are only for payloads that stand in the envelope");
    // Capturing by reference is enough because replaceWith() calls the function before it returns.
    m_config->replaceWith(
        account, [&] { return m_config->assemble(account, encode(), false); }, check);
}

// Static and with its own copies of configuration and account, so the suspended coroutine depends
// neither on the store nor on the caller's account object.
QCoro::Task<std::optional<OrderedJson>> AccountDocumentStore::readStep(std::shared_ptr<const Config> config,
                                                                       SerialChain& chain, DocumentAccount account)
{
    // Computed inside the coroutine, so an unknown base directory shows up as an exception when
    // the task is awaited.
    const QString path = config->filePath(account);
    // g++ 12 destroys class-type temporaries of a co_await operand twice; await named tasks only.
    auto step = chain.run(
        path, [config, account]() -> QCoro::Task<std::optional<OrderedJson>> { co_return config->readNow(account); });
    co_return co_await step;
}

QCoro::Task<std::optional<OrderedJson>> AccountDocumentStore::updateStep(std::shared_ptr<const Config> config,
                                                                         SerialChain& chain, DocumentAccount account,
                                                                         AsyncChange change, WriteCheck check)
{
    const QString path = config->filePath(account);
    // Reading, changing and writing form one queued step, so no other step queued for this file
    // comes between them. The captures live in the closure and not in the coroutine's frame, so
    // the closure has to stay alive until the step ends.
    auto step = [config, account, change = std::move(change),
                 check = std::move(check)]() -> QCoro::Task<std::optional<OrderedJson>> {
        // Stays empty if there is no file or if the kind does not read first. In the second case a
        // change that gives none completes with none even though a file may exist.
        std::optional<OrderedJson> current;
        if (config->kind.readBeforeWrite)
            current = config->readNow(account);
        auto changing = change(current);
        std::optional<OrderedJson> next = co_await changing;
        if (!next)
            co_return current;
        // `current` may be out of date for nobody but this step, so replaceNow() does not read the
        // file again.
        config->replaceNow(account, *next, check);
        co_return next;
    };
    auto queued = chain.run(path, std::move(step));
    co_return co_await queued;
}

QCoro::Task<std::optional<OrderedJson>> AccountDocumentStore::read(const DocumentAccount& account) const
{
    return readStep(m_config, m_chain, account);
}

QCoro::Task<std::optional<OrderedJson>> AccountDocumentStore::update(const DocumentAccount& account, Change change,
                                                                     WriteCheck check) const
{
    // Wraps the plain function as a coroutine that never suspends, so both kinds of change share
    // updateStep().
    AsyncChange asyncChange =
        [change = std::move(change)](std::optional<OrderedJson> current) -> QCoro::Task<std::optional<OrderedJson>> {
        co_return change(current);
    };
    return updateStep(m_config, m_chain, account, std::move(asyncChange), std::move(check));
}

QCoro::Task<std::optional<OrderedJson>> AccountDocumentStore::updateAsync(const DocumentAccount& account,
                                                                          AsyncChange change, WriteCheck check) const
{
    return updateStep(m_config, m_chain, account, std::move(change), std::move(check));
}

QCoro::Task<> AccountDocumentStore::write(const DocumentAccount& account, OrderedJson payload, WriteCheck check) const
{
    // The change ignores the current payload, but it runs only after the read, so a kind that
    // reads first still fails on a bad file before replacing it.
    auto task = update(
        account, [payload = std::move(payload)](const std::optional<OrderedJson>&) { return std::optional(payload); },
        std::move(check));
    co_await task;
}

} // namespace vantorel
