#pragma once

#include "prestart_screens/checklist/checklist_question.h"

#include <QAbstractListModel>
#include <QList>
#include <QUrl>

#include <functional>

namespace vantorel {

/// The checklist's questions for the cards, in display order. The rows are fixed once the screen
/// has opened; an edit of one question changes that row alone (never a reset).
class PrestartQuestionListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount CONSTANT)

public:
    enum Role {
        NumberRole = Qt::UserRole + 1,
        KeyRole,
        TitleRole,
        ContextRole,
        CriticalRole,
        NoStillOperatesRole,
        ImageRequiredForYesRole,
        RaisesWorkOrderRole,
        ImageUrlRole,
        ImageVersionRole,
        ReferenceImageUnavailableRole,
        /// null: not answered; true: Yes; false: No.
        AnswerRole,
        AnsweredRole,
        StillOperationalRole,
        DescriptionRole,
        /// "question-notes-", the key, "-" and the answer: the notes field starts afresh on a flip.
        NotesKeyRole,
        NotesHintRole,
        /// "Required — say what is wrong" for a No without notes, else empty.
        NotesErrorRole,
        /// Notes and photos follow: a No, or a question that needs a photo even for Yes.
        ShowsFollowUpRole,
        /// The photo row (else the no-photo notice).
        ShowsPhotoRowRole,
        /// "I can't add a photo" is offered.
        OffersNoPhotoRole,
        PhotoUnavailableRole,
        /// A list of {id, file, url, label, removeTooltip}, in the order taken.
        PhotosRole,
        PhotoCountRole,
        /// "Add another photo" or "Choose the required photo".
        AddPhotoLabelRole,
    };
    Q_ENUM(Role)

    /// `origin` resolves relative reference-image links.
    PrestartQuestionListModel(QList<PrestartQuestion> questions, QUrl origin, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<PrestartQuestion>& questions() const { return m_questions; }
    const PrestartQuestion& at(int row) const { return m_questions.at(row); }
    bool isValidRow(int row) const { return row >= 0 && row < m_questions.size(); }
    /// "question:" and the id, or "default:" and the position among the questions without id.
    QString keyAt(int row) const;

    /// Applies `change` to one question and tells the views that row changed.
    void edit(int row, const std::function<void(PrestartQuestion&)>& change);
    /// Applies `change` to every question; the rows it answers true for are announced one by one.
    void editAll(const std::function<bool(PrestartQuestion&, int row)>& change);

    /// The reference image's link resolved against the origin; empty when blank.
    QUrl resolvedImageUrl(int row) const;

private:
    QList<PrestartQuestion> m_questions;
    QList<int> m_defaultPositions;
    QUrl m_origin;
};

} // namespace vantorel
