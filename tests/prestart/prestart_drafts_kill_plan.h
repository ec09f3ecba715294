#pragma once

// The drafts that the drafts kill helper saves and the test expects back: draft n is a function of
// n alone, so the test knows to the byte what any reported or interrupted save wrote. Each draft
// keeps some photos of the two before it (copied once, kept in place) and drops others (swept).

#include "prestart/prestart_draft_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <stdexcept>

namespace vantorel::testing {

struct DraftsKillPhoto
{
    QString id;
    /// The camera file's name: the id and an extension of the camera's choosing.
    QString sourceName;
    /// The copy's name in the draft folder.
    QString storedName;
    /// Index of the answer that holds it.
    int answer = 0;
};

inline PrestartDraftScope draftsKillScope()
{
    return PrestartDraftScope(QStringLiteral("https://fleet.example"), QString(64, QLatin1Char('c')), 4, 9, 31, true);
}

// Photo j of save k: the id names both, so a copy under another save's id shows.
inline QString draftsKillPhotoId(int k, int j)
{
    return QStringLiteral("%1-%2-4a00-9b00-%3")
        .arg(k, 8, 16, QLatin1Char('0'))
        .arg(j, 4, 16, QLatin1Char('0'))
        .arg(qint64(k) * 8 + j, 12, 16, QLatin1Char('0'));
}

// Tens to hundreds of KiB, different at every offset: a torn or mixed-up copy shows in its bytes.
inline QByteArray draftsKillPhotoBytes(const QString& id)
{
    const QByteArray head = id.toLatin1();
    const uint seed = qHash(head);
    QByteArray bytes(16 * 1024 + int(seed % 240) * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131 + (i >> 9) + seed) & 0xff);
    bytes.replace(0, head.size(), head);
    return bytes;
}

inline QList<DraftsKillPhoto> draftsKillPhotos(int n)
{
    static const char* const extensions[][2] = {
        {".jpg", ".jpg"}, {".PNG", ".png"}, {"", ".jpg"}, {".heic", ".heic"}, {".JPEG", ".jpeg"}};
    const int answers = 2 + n % 3;
    QList<DraftsKillPhoto> photos;
    for (int k = std::max(0, n - 2); k <= n; ++k) {
        for (int j = 0; j < 3; ++j) {
            const bool kept = k == n ? j < 1 + n % 3 : (n + k + j) % 3 != 0;
            if (!kept)
                continue;
            const QString id = draftsKillPhotoId(k, j);
            const auto& extension = extensions[(k + j) % 5];
            photos.append({id, id + QLatin1String(extension[0]), id + QLatin1String(extension[1]), (k + j) % answers});
        }
    }
    return photos;
}

/// Save n's draft, its photos read from `cameraFolder`.
inline PrestartDraft draftsKillDraft(int n, const QString& cameraFolder)
{
    PrestartDraft draft;
    draft.savedAt = QDateTime(QDate(2026, 5, 1), QTime(6, 0), Qt::UTC).addSecs(n);
    draft.submissionUuid = QStringLiteral("5e1a7c00-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    const int answers = 2 + n % 3;
    for (int a = 0; a < answers; ++a) {
        PrestartDraftAnswer answer;
        answer.key = QStringLiteral("question:%1").arg(a + 1);
        answer.answer = (n + a) % 3 == 0 ? std::optional<bool>() : std::optional<bool>((n + a) % 3 == 1);
        answer.stillOperates = answer.answer == false && n % 2 == 0;
        answer.description = answer.answer == false ? QStringLiteral("worn at save %1").arg(n) : QString();
        answer.imageUnavailable = (n + a) % 4 == 0;
        draft.answers.append(answer);
    }
    for (const DraftsKillPhoto& photo : draftsKillPhotos(n))
        draft.answers[photo.answer].photos.append({photo.id, QDir(cameraFolder).filePath(photo.sourceName)});
    draft.hours = QString::number(n);
    draft.kilometres = QString::number(qint64(n) * 17);
    draft.observerId = n % 4 == 0 ? std::optional<qint64>() : std::optional<qint64>(100 + n % 4);
    draft.openedDocuments = {qint64(n % 5 + 1), 40};
    if (n % 2 != 0)
        draft.signedDocuments = {qint64(n % 5 + 1)};
    return draft;
}

/// Writes the camera's files of save n whole and removes the camera's other files.
inline void writeDraftsKillCamera(const QString& cameraFolder, int n)
{
    QSet<QString> wanted;
    for (const DraftsKillPhoto& photo : draftsKillPhotos(n)) {
        wanted.insert(photo.sourceName);
        QFile file(QDir(cameraFolder).filePath(photo.sourceName));
        const QByteArray bytes = draftsKillPhotoBytes(photo.id);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw std::runtime_error("could not write a camera photo");
    }
    for (const QString& name : QDir(cameraFolder).entryList(QDir::Files)) {
        if (!wanted.contains(name))
            QFile::remove(QDir(cameraFolder).filePath(name));
    }
}

} // namespace vantorel::testing
