#pragma once

#include "prestart/cache/cache_rows.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

/// A photo attached to a question: its id (a version-4 UUID, also its identity in drafts and
/// uploads) and its copy on this device.
struct CapturedPhoto
{
    QString id;
    QString file;

    bool operator==(const CapturedPhoto&) const = default;
};

/// One question on the checklist screen, with the operator's answer so far.
struct PrestartQuestion
{
    /// None for the two standard questions.
    std::optional<qint64> id;
    QString title;
    QString context;
    bool requiredToBeYes = false;
    bool noStillOperates = false;
    bool imageRequiredForYesResponse = false;
    bool generateWorkOrderOnFailure = false;
    std::optional<QString> imageUrl;
    /// The question's update time as ISO-8601 text: part of the reference image's identity.
    std::optional<QString> imageVersion;
    /// The reference image is not on screen; true from the start whenever there is a link.
    bool referenceImageUnavailable = false;

    /// None: not answered; true: Yes; false: No.
    std::optional<bool> answer;
    /// The No was given as "No, but still operational".
    bool stillOperational = false;
    QString description;
    QList<CapturedPhoto> photos;
    /// The operator said that no photo can be added.
    bool photoUnavailable = false;

    static PrestartQuestion fromCached(const CachedQuestion& question);
    /// The two standard questions, in order.
    static QList<PrestartQuestion> standardQuestions();

    /// A changed answer clears the notes; "still operational" holds only for a No on a question
    /// that offers it; a Yes clears the no-photo mark.
    void setAnswer(std::optional<bool> value, bool stillOperates = false);
};

} // namespace vantorel
