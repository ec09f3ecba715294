#pragma once

#include "core/function_ref.h"
#include "core/json.h"
#include "core/serial_chain.h"
#include "core/wire_json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace vantorel {

/// The serialised web origin of an address (RFC 6454): lower-case scheme, "://", host and,
/// only when it is not the scheme's default, ":" and the port; no path, no trailing slash.
/// An address without a scheme or host, or with user info, is a std::invalid_argument.
QString serialisedOrigin(const QUrl& address);

/// The account a per-account document belongs to: a platform origin and a website user id.
class DocumentAccount
{
public:
    /// `origin` must already be a serialised origin (see serialisedOrigin()) and the user id at
    /// least 1; otherwise std::invalid_argument, so no file is ever named for an empty host or
    /// a zero id.
    DocumentAccount(QString origin, qint64 websiteUserId);
    /// The account of `platformAddress`'s origin.
    static DocumentAccount fromAddress(const QUrl& platformAddress, qint64 websiteUserId);
    /// The account whose namespace is exactly `accountNamespace` ("<origin>|<user id>"), or none.
    static std::optional<DocumentAccount> fromNamespace(const QString& accountNamespace);

    const QString& origin() const { return m_origin; }
    qint64 websiteUserId() const { return m_websiteUserId; }
    /// The origin, "|" and the decimal user id: the key of every per-account file.
    QString accountNamespace() const;
    /// SHA-256 of the namespace as 64 lower-case hexadecimal digits.
    QString namespaceDigest() const;

    bool operator==(const DocumentAccount&) const = default;

private:
    QString m_origin;
    qint64 m_websiteUserId;
};

/// How a document names the account it belongs to.
enum class DocumentAccountMembers {
    /// "origin" text and "website_user_id" as a JSON integer (read with numeric equality).
    OriginAndUserId,
    /// "origin" text and "website_user_id" as its decimal text.
    OriginAndUserIdText,
    /// "account": the account namespace.
    Namespace,
    /// "account": the SHA-256 hex digest of the account namespace.
    NamespaceDigest,
};

/// How the temporary sibling of a document is named while it is written.
enum class TemporaryFileName {
    /// "<target file name>.<fresh version-4 UUID>.tmp", removed when the write fails.
    UniqueSibling,
    /// "<target file name>.tmp", reused by the next write and left behind when one fails.
    FixedSibling,
};

/// The order in which a document's members are written.
enum class EnvelopeOrder {
    /// "version", the account members, then the payload.
    VersionFirst,
    /// Every member by name, as files that were written as sorted JSON objects have them.
    ByName,
};

/// One kind of per-account document: where it lives, its cap and its envelope.
struct AccountDocumentKind
{
    /// Folder under the base directory; empty for the base directory itself.
    QString folder;
    /// Text between the digest and ".json", such as ".rules"; usually empty.
    QString suffix;
    /// Largest file read, and largest encoding written, in bytes.
    qint64 maxBytes = 0;
    DocumentAccountMembers accountMembers = DocumentAccountMembers::OriginAndUserId;
    /// The member holding the payload; empty when the payload's members stand in the envelope.
    QString payloadMember;
    /// The JSON type the payload member must have.
    OrderedJson::value_t payloadType = OrderedJson::value_t::object;
    /// Whether a write reads (and so checks) the current file first.
    bool readBeforeWrite = true;
    TemporaryFileName temporaryName = TemporaryFileName::UniqueSibling;
    EnvelopeOrder envelopeOrder = EnvelopeOrder::VersionFirst;

    /// The documents the app keeps per account.
    static AccountDocumentKind mapViews();
    static AccountDocumentKind nativeMapSync();
    static AccountDocumentKind savedTabs();
    static AccountDocumentKind workspaces();
    static AccountDocumentKind historyBookmarks();
    static AccountDocumentKind historyDataPreferences();
    static AccountDocumentKind assetControlViews();
};

/// A failure of a per-account document; each owner turns it into its own sentence.
class AccountDocumentError : public std::runtime_error
{
public:
    enum class Kind {
        /// The file exists but cannot be used; it was left as it is.
        Unreadable,
        /// The file system failed while reading.
        ReadFailed,
        /// The new document's encoding is over the kind's cap; nothing was written.
        TooLarge,
        /// The file system failed while writing; the old file, if any, is unchanged.
        WriteFailed,
    };
    enum class Reason {
        FileTooLarge,
        NotAFile,
        NotJson,
        NotAnObject,
        WrongVersion,
        OtherAccount,
        WrongPayload,
        EncodingTooLarge,
        FileSystem,
    };

    AccountDocumentError(Kind kind, Reason reason, const std::string& detail);

    Kind kind() const { return m_kind; }
    Reason reason() const { return m_reason; }

private:
    Kind m_kind;
    Reason m_reason;
};

/// Points in a write at which the caller's check runs; a check that throws refuses the write,
/// its exception reaches the caller unchanged, and the target file stays as it was.
enum class DocumentWriteStage {
    BeforeEncoding,
    FolderReady,
    /// The temporary file is written and flushed; the next step replaces the target.
    BeforeRename,
};

/// The one implementation of per-account JSON documents, configured by a kind.
///
/// The file of an account is <base>/<folder>/<SHA-256 of the namespace><suffix>.json. The
/// document is {"version": 1, the account members, the payload}, written in that order (or by
/// member name, as the kind says). Reads
/// refuse a file over the cap before opening it, and anything that is not an object with
/// "version" 1, this account and a payload of the expected type. Writes go to a temporary
/// sibling that is flushed to disk and renamed over the target in one step. Every read and
/// write of one file runs as one step of `chain`, which the owning class shares between its
/// instances. Payloads are OrderedJson so member order survives a round trip.
class AccountDocumentStore
{
public:
    /// Gives the base directory (the application-support directory); asked on every operation.
    using BaseDirectory = std::function<QString()>;
    using WriteCheck = std::function<void(DocumentWriteStage)>;
    /// Gets the current payload (none when there is no file) and gives the new one, or none to
    /// leave the file alone.
    using Change = std::function<std::optional<OrderedJson>(const std::optional<OrderedJson>& current)>;
    using AsyncChange = std::function<QCoro::Task<std::optional<OrderedJson>>(std::optional<OrderedJson> current)>;

    AccountDocumentStore(AccountDocumentKind kind, SerialChain& chain, BaseDirectory baseDirectory);

    const AccountDocumentKind& kind() const;
    /// The account's file: absolute, clean, with the namespace only as its digest.
    QString filePath(const DocumentAccount& account) const;

    /// The payload of the account's document, or none when there is no file.
    QCoro::Task<std::optional<OrderedJson>> read(const DocumentAccount& account) const;
    /// One read-change-write step: `change` sees the current payload (none without a file; for a
    /// kind that writes without reading, always none) and returns the payload to store or none.
    /// Completes with the stored payload (the current one when `change` gave none).
    QCoro::Task<std::optional<OrderedJson>> update(const DocumentAccount& account, Change change,
                                                   WriteCheck check = {}) const;
    QCoro::Task<std::optional<OrderedJson>> updateAsync(const DocumentAccount& account, AsyncChange change,
                                                        WriteCheck check = {}) const;
    /// Stores `payload`. A kind that reads before writing still refuses an unreadable file.
    QCoro::Task<> write(const DocumentAccount& account, OrderedJson payload, WriteCheck check = {}) const;

    /// Runs `action` as a step of the account file's chain, for owners that combine the
    /// synchronous steps below with logic of their own.
    template <typename Action>
    auto runInChain(const DocumentAccount& account, Action action) const
    {
        return m_chain.run(filePath(account), std::move(action));
    }

    /// Refuses (AccountDocumentError TooLarge) a payload whose file would be over the cap, for
    /// owners that must know before they act on a change that is still to be written.
    void checkFits(const DocumentAccount& account, const OrderedJson& payload) const;

    /// Synchronous read; call only inside a step of the file's chain.
    std::optional<OrderedJson> readNow(const DocumentAccount& account) const;
    /// readNow() for a kind whose payload stands in the envelope, without a tree of the whole
    /// document: each payload member goes to `take` as the text has it, read where it lies.
    /// The envelope is checked as readNow() checks it, before a failure of `take` is passed on.
    /// False when there is no file.
    bool readMembersNow(const DocumentAccount& account,
                        FunctionRef<void(std::string_view name, WireValue value)> take) const;
    /// Synchronous replace without the read; call only inside a step of the file's chain.
    void replaceNow(const DocumentAccount& account, const OrderedJson& payload, const WriteCheck& check = {}) const;
    /// Payload members by name, each as JSON text.
    using EncodedMembers = QList<std::pair<std::string, QByteArray>>;
    /// replaceNow() for a kind whose payload stands in the envelope, from members that `encode`
    /// gives as JSON text: a large document is then never built as one JSON value first.
    void replaceEncodedNow(const DocumentAccount& account, const std::function<EncodedMembers()>& encode,
                           const WriteCheck& check = {}) const;

private:
    struct Config;
    static QCoro::Task<std::optional<OrderedJson>> readStep(std::shared_ptr<const Config> config, SerialChain& chain,
                                                            DocumentAccount account);
    static QCoro::Task<std::optional<OrderedJson>> updateStep(std::shared_ptr<const Config> config, SerialChain& chain,
                                                              DocumentAccount account, AsyncChange change,
                                                              WriteCheck check);

    std::shared_ptr<const Config> m_config;
    SerialChain& m_chain;
};

} // namespace vantorel
