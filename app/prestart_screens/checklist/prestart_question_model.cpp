/*
 * Holds a checklist's questions in a Qt list model and works out, row by row, what a question card
 * shows: its texts, whether notes and photos follow, and the photo list. The constructor takes the
 * questions and gives those without an id a position of their own, which keyAt() turns into a key
 * that does not depend on the row. Data leaves through data() and resolvedImageUrl(); changes
 * enter through edit() and editAll(), which run the caller's function on the stored question and
 * then signal that row. Nothing derived is stored, so a card is right again as soon as it rereads
 * its row.
 */
#include "prestart_screens/checklist/prestart_question_model.h"

#include <QVariantMap>

namespace vantorel {

PrestartQuestionListModel::PrestartQuestionListModel(QList<PrestartQuestion> questions, QUrl origin, QObject* parent)
    : QAbstractListModel(parent)
    , m_questions(std::move(questions))
    , m_origin(std::move(origin))
{
    // Counts just the questions without an id; the others get -1 as a filler, so the list stays
    // parallel to m_questions. Ids 7, none, 9, none give -1, 0, -1, 1.
    int withoutId = 0;
    for (const PrestartQuestion& question : std::as_const(m_questions))
        m_defaultPositions.append(question.id ? -1 : withoutId++);
}

int PrestartQuestionListModel::rowCount(const QModelIndex& parent) const
{
    // In a flat list the items have no children, so a valid parent must answer 0.
    return parent.isValid() ? 0 : static_cast<int>(m_questions.size());
}

QString PrestartQuestionListModel::keyAt(int row) const
{
    // The row must be valid, as at() does not accept one outside the list. With ids 7, none, 9,
    // none the keys are question:7, default:0, question:9 and default:1.
    const PrestartQuestion& question = m_questions.at(row);
    if (question.id)
        return QStringLiteral("question:") + QString::number(*question.id);
    return QStringLiteral("default:") + QString::number(m_defaultPositions.at(row));
}

QUrl PrestartQuestionListModel::resolvedImageUrl(int row) const
{
    const PrestartQuestion& question = m_questions.at(row);
    const QString link = question.imageUrl.value_or(QString()).trimmed();
    // A blank link has to stop here: an empty link resolved against the origin would give the
    // origin itself, which is no image.
    if (link.isEmpty())
        return {};
    return m_origin.resolved(QUrl(link));
}

QVariant PrestartQuestionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !isValidRow(index.row()))
        return {};
    const int row = index.row();
    const PrestartQuestion& question = m_questions.at(row);
    // Comparing the optional with false is true just for a given No; an unanswered question
    // compares unequal, so it is not treated as a fault.
    const bool no = question.answer == false;
    // A question that needs a photo for Yes has its follow-up open even before it is answered.
    const bool followUp = no || question.imageRequiredForYesResponse;
    switch (role) {
    case NumberRole:
        return row + 1;
    case KeyRole:
        return keyAt(row);
    case TitleRole:
        return question.title;
    case ContextRole:
        return question.context;
    case CriticalRole:
        return question.requiredToBeYes;
    case NoStillOperatesRole:
        return question.noStillOperates;
    case ImageRequiredForYesRole:
        return question.imageRequiredForYesResponse;
    case RaisesWorkOrderRole:
        return no && question.generateWorkOrderOnFailure;
    case ImageUrlRole:
        return question.imageUrl.value_or(QString()).trimmed();
    case ImageVersionRole:
        return question.imageVersion.value_or(QString());
    case ReferenceImageUnavailableRole:
        return question.referenceImageUnavailable;
    case AnswerRole:
        return question.answer ? QVariant(*question.answer) : QVariant();
    case AnsweredRole:
        return question.answer.has_value();
    case StillOperationalRole:
        return question.stillOperational;
    case DescriptionRole:
        return question.description;
    case NotesKeyRole:
        // An unanswered question counts as false here, so going from no answer to No keeps the
        // key, for example question-notes-question:7-false, while switching to Yes changes it.
        return QStringLiteral("question-notes-") + keyAt(row) + QLatin1Char('-')
            + (question.answer.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"));
    case NotesHintRole:
        return no ? QStringLiteral("Describe the fault") : QStringLiteral("Notes (optional)");
    case NotesErrorRole:
        return no && question.description.trimmed().isEmpty() ? QStringLiteral("Required — say what is wrong")
                                                               : QString();
    case ShowsFollowUpRole:
        return followUp;
    case ShowsPhotoRowRole:
        // A No whose photo was declared unavailable loses the row; a Yes that needs a photo keeps
        // it whatever photoUnavailable says.
        return followUp && (!no || !question.photoUnavailable);
    case OffersNoPhotoRole:
        return no && !question.photoUnavailable && question.photos.isEmpty();
    case PhotoUnavailableRole:
        return question.photoUnavailable;
    case PhotosRole: {
        QVariantList photos;
        const int count = static_cast<int>(question.photos.size());
        for (int i = 0; i < count; ++i) {
            const CapturedPhoto& photo = question.photos.at(i);
            const QString number = QString::number(i + 1);
            // A single photo is labelled without a number; two become Photo 1 and Photo 2. The
            // remove tooltip is numbered in both cases.
            photos.append(QVariantMap{
                {QStringLiteral("id"), photo.id},
                {QStringLiteral("file"), photo.file},
                {QStringLiteral("url"), QUrl::fromLocalFile(photo.file)},
                {QStringLiteral("label"), count == 1 ? QStringLiteral("Photo attached") : QStringLiteral("Photo ") + number},
                {QStringLiteral("removeTooltip"), QStringLiteral("Remove photo ") + number},
            });
        }
        return photos;
    }
    case PhotoCountRole:
        return static_cast<int>(question.photos.size());
    case AddPhotoLabelRole:
        return question.photos.isEmpty() ? QStringLiteral("Choose the required photo")
                                         : QStringLiteral("Add another photo");
    default:
        return {};
    }
}

QHash<int, QByteArray> PrestartQuestionListModel::roleNames() const
{
    return {
        {NumberRole, "number"},
        {KeyRole, "questionKey"},
        {TitleRole, "title"},
        {ContextRole, "context"},
        {CriticalRole, "critical"},
        {NoStillOperatesRole, "noStillOperates"},
        {ImageRequiredForYesRole, "imageRequiredForYes"},
        {RaisesWorkOrderRole, "raisesWorkOrder"},
        {ImageUrlRole, "imageUrl"},
        {ImageVersionRole, "imageVersion"},
        {ReferenceImageUnavailableRole, "referenceImageUnavailable"},
        {AnswerRole, "answer"},
        {AnsweredRole, "answered"},
        {StillOperationalRole, "stillOperational"},
        {DescriptionRole, "description"},
        {NotesKeyRole, "notesKey"},
        {NotesHintRole, "notesHint"},
        {NotesErrorRole, "notesError"},
        {ShowsFollowUpRole, "showsFollowUp"},
        {ShowsPhotoRowRole, "showsPhotoRow"},
        {OffersNoPhotoRole, "offersNoPhoto"},
        {PhotoUnavailableRole, "photoUnavailable"},
        {PhotosRole, "photos"},
        {PhotoCountRole, "photoCount"},
        {AddPhotoLabelRole, "addPhotoLabel"},
    };
}

void PrestartQuestionListModel::edit(int row, const std::function<void(PrestartQuestion&)>& change)
{
    if (!isValidRow(row))
        return;
    // The change runs before the signal, so views that read the row in answer to it get the new
    // values.
    change(m_questions[row]);
    const QModelIndex changed = index(row);
    // No roles are named, which tells views that all of them may have changed. That is needed
    // because one answer also moves derived roles such as notesHint, notesError and showsPhotoRow.
    emit dataChanged(changed, changed);
}

void PrestartQuestionListModel::editAll(const std::function<bool(PrestartQuestion&, int row)>& change)
{
    const int count = static_cast<int>(m_questions.size());
    for (int row = 0; row < count; ++row) {
        // The function has already worked on the stored question when its answer is looked at;
        // returning false hides the row from the views, so it must mean that nothing was altered.
        if (change(m_questions[row], row)) {
            const QModelIndex changed = index(row);
            emit dataChanged(changed, changed);
        }
    }
}

} // namespace vantorel
