#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace vantorel {

class Route;
class RouteStack;

/// Turns a media path of one pre-start record (a photo or the signature) into its bytes; a
/// failed read throws. The opener keeps it for as long as the page shows.
class PrestartMediaReader : public QObject
{
    Q_OBJECT

public:
    using Read = std::function<QCoro::Task<QByteArray>(QString path)>;

    explicit PrestartMediaReader(Read read, QObject* parent = nullptr);

    /// The read is held for the whole wait, so a coroutine lambda's captures outlive it.
    QCoro::Task<QByteArray> read(QString path) const;

private:
    Read m_read;
};

/// What the answers page shows of one record: the meaningful colours, the date form and the
/// summary, answer and document rows, all from the record alone.
namespace prestart_answers {

inline const QColor failColour = QColor::fromRgba(0xFFC0392B);
inline const QColor operableColour = QColor::fromRgba(0xFFB9770E);
inline const QColor passColour = QColor::fromRgba(0xFF1E8449);

/// An ISO-8601 time in local time as "dd/MM/yyyy  HH:mm"; empty when absent or unreadable.
QString when(const Json* value);
/// Any value as text: a text as it is, a number in its digits, true/false, a list or object
/// as compact JSON; null and absent give the empty text.
QString valueText(const Json* value);

struct Row
{
    QString key;
    QString label;
    QString value;
    bool operator==(const Row&) const = default;
};

struct Photo
{
    QString url;
    QString label;
    bool operator==(const Photo&) const = default;
};

enum class Operability {
    None,
    Operable,
    NotOperable
};

struct AnswerCard
{
    QString question;
    bool yes = false;
    Operability operability = Operability::None;
    QString context;
    QString fault;
    std::vector<Photo> photos;

    /// One answer object as it is (already normalised or not); photos only with a reader.
    static AnswerCard of(const Json& answer, bool withReader);
    QString operabilityText() const;
};

struct Content
{
    QString title;
    std::vector<Row> summary;
    /// The signature image's path, shown only with a reader; empty for none.
    QString signatureUrl;
    bool showsPhotosNotice = false;
    std::vector<AnswerCard> answers;
    std::vector<Row> documents;

    static Content of(const Json& record, bool withReader);
    /// The value of the summary row `key`, or none.
    std::optional<QString> summaryValue(const QString& key) const;
};

/// The answer object with `question_title` and `answer_no_description` settled from their
/// alternatives, as the page's answer cards take it.
Json normalisedAnswer(const Json& answer);

} // namespace prestart_answers

/// The state of the read-only page of one pre-start record: the record and the reader stay
/// with the opener, the page only redraws from them. Close and refresh are offered only when
/// the opener gives them.
class PrestartAnswersScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant record READ recordValue WRITE setRecordValue NOTIFY contentChanged)
    Q_PROPERTY(vantorel::PrestartMediaReader* mediaReader READ mediaReader WRITE setMediaReader NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QVariantList summaryRows READ summaryRows NOTIFY contentChanged)
    Q_PROPERTY(QString signatureUrl READ signatureUrl NOTIFY contentChanged)
    Q_PROPERTY(bool showsPhotosNotice READ showsPhotosNotice NOTIFY contentChanged)
    Q_PROPERTY(QString photosNotice READ photosNotice CONSTANT)
    Q_PROPERTY(QVariantList answers READ answers NOTIFY contentChanged)
    Q_PROPERTY(QVariantList documents READ documents NOTIFY contentChanged)
    Q_PROPERTY(bool closable READ closable NOTIFY actionsChanged)
    Q_PROPERTY(bool refreshable READ refreshable NOTIFY actionsChanged)
    Q_PROPERTY(bool pushed READ pushed NOTIFY actionsChanged)
    Q_PROPERTY(QColor failColour READ failColour CONSTANT)
    Q_PROPERTY(QColor operableColour READ operableColour CONSTANT)
    Q_PROPERTY(QColor passColour READ passColour CONSTANT)

public:
    explicit PrestartAnswersScreenState(QObject* parent = nullptr);

    const Json& record() const { return m_record; }
    void setRecord(Json record);
    /// For QML: a record object; anything that is not an object counts as an empty record.
    QVariant recordValue() const;
    void setRecordValue(const QVariant& record);

    /// Not owned; none hides photos and the signature image.
    PrestartMediaReader* mediaReader() const { return m_reader; }
    void setMediaReader(PrestartMediaReader* reader);

    void setOnClose(std::function<void()> onClose);
    void setOnRefresh(std::function<void()> onRefresh);
    /// Shown on a route of its own: without a close action the app bar's back pops that route.
    bool pushed() const { return m_pushed; }
    void setPushed(bool pushed);

    const prestart_answers::Content& content() const { return m_content; }
    QString title() const { return m_content.title; }
    QVariantList summaryRows() const;
    QString signatureUrl() const { return m_content.signatureUrl; }
    bool showsPhotosNotice() const { return m_content.showsPhotosNotice; }
    static QString photosNotice();
    QVariantList answers() const;
    QVariantList documents() const;
    bool closable() const { return bool(m_onClose); }
    bool refreshable() const { return bool(m_onRefresh); }
    static QColor failColour() { return prestart_answers::failColour; }
    static QColor operableColour() { return prestart_answers::operableColour; }
    static QColor passColour() { return prestart_answers::passColour; }

    Q_INVOKABLE void close();
    Q_INVOKABLE void refresh();

signals:
    void contentChanged();
    void actionsChanged();
    /// The page asked to close or to reload, for hosts in QML; the given actions run too.
    void closeRequested();
    void refreshRequested();

private:
    void rebuild();

    Json m_record = Json::object();
    QPointer<PrestartMediaReader> m_reader;
    prestart_answers::Content m_content;
    std::function<void()> m_onClose;
    std::function<void()> m_onRefresh;
    bool m_pushed = false;
};

/// What an opener hands the answers page.
struct PrestartAnswersInputs
{
    Json record;
    /// None: photos and the signature are not shown.
    QPointer<PrestartMediaReader> mediaReader;
    std::function<void()> onClose;
    std::function<void()> onRefresh;
};

/// Pushes the answers page of one record as a page route ("/prestart/answers") and waits until
/// it closes. The reader stays the caller's; the page's state goes with the route.
QCoro::Task<> openPrestartAnswers(RouteStack& stack, PrestartAnswersInputs inputs);

} // namespace vantorel
