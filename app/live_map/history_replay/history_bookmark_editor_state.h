#pragma once

#include "live_map/history_replay/history_bookmarks.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The bookmark editor's form: the name and note fields with their checks, and the bookmark
/// that "Save" builds. The dialog only binds to it.
class HistoryBookmarkEditorState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history screen when it opens the bookmark editor.")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString noteError READ noteError NOTIFY changed)
    Q_PROPERTY(QString nameCounter READ nameCounter NOTIFY changed)
    Q_PROPERTY(QString noteCounter READ noteCounter NOTIFY changed)
    Q_PROPERTY(int nameLimit READ nameLimit CONSTANT)
    Q_PROPERTY(int noteLimit READ noteLimit CONSTANT)

public:
    /// The asset of the history (its id, reference and name), the bookmark edited or none for a
    /// new one, and the instant to mark (an edited bookmark keeps its own).
    HistoryBookmarkEditorState(QString assetId, QString assetReference, QString assetName,
                               std::optional<HistoryBookmark> bookmark, HistoryTimeUs time,
                               QTimeZone zone = QTimeZone::systemTimeZone(), QObject* parent = nullptr);

    QString heading() const;
    /// The asset label, " · " and the instant in local time with milliseconds.
    QString subtitle() const;
    const QString& name() const { return m_name; }
    const QString& note() const { return m_note; }
    /// Typing stops at the field's limit.
    void setName(const QString& name);
    void setNote(const QString& note);
    const QString& nameError() const { return m_nameError; }
    const QString& noteError() const { return m_noteError; }
    QString nameCounter() const;
    QString noteCounter() const;
    int nameLimit() const { return HistoryBookmark::maxTitleLength; }
    int noteLimit() const { return HistoryBookmark::maxNoteLength; }

    /// Checks both fields and builds the bookmark; true when it was built (`finished` then
    /// carries it). A value the form cannot check (an asset id or label too long, a year out
    /// of range) keeps the dialog open with no result.
    Q_INVOKABLE bool save();
    Q_INVOKABLE void cancel();
    /// The bookmark the last successful save built.
    const std::optional<HistoryBookmark>& result() const { return m_result; }

signals:
    void changed();
    /// The dialog closes: with the bookmark after a save, with none after a cancel.
    void finished(bool saved);

private:
    QString m_assetId;
    QString m_assetLabel;
    std::optional<HistoryBookmark> m_bookmark;
    HistoryTimeUs m_time;
    QTimeZone m_zone;
    QString m_name;
    QString m_note;
    QString m_nameError;
    QString m_noteError;
    std::optional<HistoryBookmark> m_result;
};

} // namespace vantorel
