#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

namespace vantorel {

/// A draft, a scope or a stored draft document that breaks a rule; the message is the sentence.
class PrestartDraftFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A stored draft value of the wrong type where no sentence of its own is owed.
class PrestartDraftTypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Who and what a checklist draft belongs to; checked once, at construction.
class PrestartDraftScope
{
public:
    /// Throws PrestartDraftFormatError "Invalid pre-start draft scope." when a field breaks its rule.
    PrestartDraftScope(QString origin, QString guideVersion, qint64 accountId, qint64 operatorId, qint64 assetId,
                       bool kiosk);

    const QString& origin() const { return m_origin; }
    const QString& guideVersion() const { return m_guideVersion; }
    qint64 accountId() const { return m_accountId; }
    qint64 operatorId() const { return m_operatorId; }
    qint64 assetId() const { return m_assetId; }
    bool kiosk() const { return m_kiosk; }

    /// Names the folder shared by every checklist version of one operator's drafts for one asset.
    QString assetKey() const;
    /// The scope as a draft document holds it, keys in their fixed order.
    OrderedJson toJson() const;

private:
    QString m_origin;
    QString m_guideVersion;
    qint64 m_accountId;
    qint64 m_operatorId;
    qint64 m_assetId;
    bool m_kiosk;
};

/// The checklist version of a description of the checklist (its keys in their own order).
QString prestartDraftGuideVersion(const OrderedJson& map);

struct PrestartDraftPhoto
{
    QString id;
    /// The file to copy from when saving; the draft's own copy after loading.
    QString path;
    bool operator==(const PrestartDraftPhoto&) const = default;
};

struct PrestartDraftAnswer
{
    QString key;
    QString description;
    std::optional<bool> answer;
    bool stillOperates = false;
    bool imageUnavailable = false;
    QList<PrestartDraftPhoto> photos;
    bool operator==(const PrestartDraftAnswer&) const = default;
};

struct PrestartDraft
{
    QDateTime savedAt;
    QString submissionUuid;
    QList<PrestartDraftAnswer> answers;
    QString hours;
    QString kilometres;
    std::optional<qint64> observerId;
    QSet<qint64> openedDocuments;
    QSet<qint64> signedDocuments;
};

/// Keeps checklist drafts on the device under "prestart_drafts" in the support directory, one
/// folder per operator and asset and one below it per checklist version, and lets one editor at a
/// time hold a draft. All stores share the per-folder order of operations and the editors table.
class PrestartDraftStore
{
public:
    static constexpr int maxAnswers = 1000;
    static constexpr int maxPhotos = 1000;
    static constexpr int maxKeyChars = 100;
    static constexpr int maxDescriptionChars = 65536;
    static constexpr int maxReadingChars = 100;
    static constexpr qint64 maxPhotoBytes = 64 * 1024 * 1024;
    static constexpr qint64 maxDocumentBytes = 2 * 1024 * 1024;

    explicit PrestartDraftStore(std::function<QCoro::Task<QString>()> supportDirectory);

    /// Writes the draft and its photos; a refusal (PrestartDraftFormatError) keeps the previous draft.
    QCoro::Task<> save(PrestartDraftScope scope, PrestartDraft draft);
    /// The scope's draft, none when there is none; PrestartDraftFormatError when it fails a check.
    QCoro::Task<std::optional<PrestartDraft>> load(PrestartDraftScope scope);
    /// Deletes every checklist version's draft of the scope's operator and asset.
    QCoro::Task<> discard(PrestartDraftScope scope);
    /// True when the draft was free or already this editor's, which then holds it.
    QCoro::Task<bool> claim(PrestartDraftScope scope, const void* editor);
    /// Frees the draft only when this editor holds it.
    QCoro::Task<> release(PrestartDraftScope scope, const void* editor);

private:
    QCoro::Task<QString> scopeFolder(const PrestartDraftScope& scope);

    std::function<QCoro::Task<QString>()> m_supportDirectory;
};

} // namespace vantorel
