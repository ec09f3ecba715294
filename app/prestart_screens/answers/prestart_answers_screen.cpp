/*
 * Turns the JSON record of a pre-start into the title, rows, answer cards and document rows that a
 * QML page shows. The free functions read members leniently: a missing, null or wrongly typed
 * value becomes a default, not an error. The screen state keeps the record and a pointer to a
 * media reader, and derives its content again whenever either is set, because photos and the
 * signature address are included only while a reader is present. The last function shows such a
 * state as a pushed route and releases it once that route has closed.
 */
#include "prestart_screens/answers/prestart_answers_screen.h"

#include "branding/brand.h"
#include "core/isolated_text.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QDateTime>
#include <QUrl>
#include <QVariantMap>

#include <utility>

namespace vantorel {

PrestartMediaReader::PrestartMediaReader(Read read, QObject* parent)
    : QObject(parent)
    , m_read(std::move(read))
{ }

// Since this is a coroutine, the error for an empty function also reaches the caller at its
// co_await, like a failure of the read itself.
QCoro::Task<QByteArray> PrestartMediaReader::read(QString path) const
{
    // A copy in this frame: the reader may be dropped while its read runs.
    Read read = m_read;
    if (!read)
        throw std::runtime_error("No media reader");
    auto reading = read(std::move(path));
    QByteArray bytes = co_await reading;
    co_return bytes;
}

namespace prestart_answers {

namespace {

// A non-object, a missing member and a null all give nullptr, so callers need one test. The
// pointer leads into `object` and is valid only while that lives unchanged.
const Json* answersMember(const Json& object, const char* name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

// Only a real JSON true counts; 1 and "true" do not.
bool answersIsTrue(const Json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

// The type has to match as well: the number 0 is not the text "0".
bool answersIsText(const Json* value, std::string_view text)
{
    return value && value->is_string() && value->get_ref<const std::string&>() == text;
}

// Nothing is converted here: a number gives none, where valueText() would print it.
std::optional<QString> answersText(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return jsonQString(value->get_ref<const std::string&>());
}

} // namespace

// Gives local time, so a text ending in T04:30:00Z reads 14:30 on a device at UTC+10. Text that
// cannot be parsed gives an empty string, not the raw text, and the caller decides what to show
// instead.
QString when(const Json* value)
{
    const QString text = valueText(value).trimmed();
    if (text.isEmpty())
        return {};
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid())
        time = QDateTime::fromString(text, Qt::ISODate);
    if (!time.isValid())
        return {};
    return time.toLocalTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm"));
}

// Strings come out without quotes; numbers, arrays and objects come out as their JSON text, so
// 12.5 reads "12.5".
QString valueText(const Json* value)
{
    if (!value || value->is_null())
        return {};
    if (value->is_string())
        return jsonQString(value->get_ref<const std::string&>());
    if (value->is_boolean())
        return value->get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    return QString::fromUtf8(encodeJson(*value));
}

QString AnswerCard::operabilityText() const
{
    switch (operability) {
    case Operability::Operable:
        return QStringLiteral("Asset can still be operated");
    case Operability::NotOperable:
        return QStringLiteral("Asset cannot be operated");
    case Operability::None:
        break;
    }
    // Reached for None, the value a card keeps when its answer is yes.
    return {};
}

AnswerCard AnswerCard::of(const Json& answer, bool withReader)
{
    AnswerCard card;
    // A title that is not text falls through to the id, so an answer with only question_id 7 is
    // headed "Question 7"; with neither, a dash stands in.
    if (const std::optional<QString> title = answersText(answersMember(answer, "question_title")))
        card.question = *title;
    else if (const Json* id = answersMember(answer, "question_id"))
        card.question = QStringLiteral("Question ") + valueText(id);
    else
        card.question = QStringLiteral("Question —");
    // A missing or non-boolean answer counts as no. The card then says the asset cannot be
    // operated unless answer_no_operates is exactly true.
    card.yes = answersIsTrue(answersMember(answer, "answer"));
    if (!card.yes)
        card.operability = answersIsTrue(answersMember(answer, "answer_no_operates")) ? Operability::Operable
                                                                                         : Operability::NotOperable;
    card.context = answersText(answersMember(answer, "question_context")).value_or(QString());
    card.fault = valueText(answersMember(answer, "answer_no_description"));
    // Without a reader nothing could fetch the images, so the card lists none and the page shows
    // its photos notice instead.
    if (!withReader)
        return card;
    const Json* photos = answersMember(answer, "photos");
    if (!photos || !photos->is_array())
        return card;
    const QString label = QStringLiteral("Photo for ") + isolatedText(card.question);
    for (const Json& photo : *photos) {
        // A photo without a text address is skipped; the others keep their order.
        if (const std::optional<QString> url = answersText(answersMember(photo, "url")))
            card.photos.push_back({*url, label});
    }
    return card;
}

// Brings answers that use the shorter member names to the names AnswerCard::of reads. The two
// differ in precedence: "title" replaces an existing question_title, while "description" is used
// only when answer_no_description is missing or null. `answer` has to be an object, since members
// are written into its copy.
Json normalisedAnswer(const Json& answer)
{
    Json copy = answer;
    if (const Json* title = answersMember(answer, "title"))
        copy["question_title"] = *title;
    if (!answersMember(answer, "answer_no_description")) {
        const Json* description = answersMember(answer, "description");
        copy["answer_no_description"] = description ? *description : Json("");
    }
    return copy;
}

// Rows appear in the order they are added. For the outcome row the first match wins: status "0"
// with outcome "failed" reads "Not submitted". An outcome that is missing or not one of the two
// texts tested reads "Pass", and so does a status given as the number 0 with no outcome.
Content Content::of(const Json& record, bool withReader)
{
    Content content;
    content.title = answersIsTrue(answersMember(record, "is_on_hire_checklist")) ? QStringLiteral("On-hire checklist")
                                                                                  : QStringLiteral("Pre-start");
    // The key is the fixed name that summaryValue() looks up; the label is the wording shown.
    auto add = [&content](const char* key, const char* label, QString value) {
        content.summary.push_back({QString::fromLatin1(key), QString::fromLatin1(label), std::move(value)});
    };
    const QString operatorName = valueText(answersMember(record, "operator_name"));
    add("operator", "Operator", operatorName.isEmpty() ? QStringLiteral("Unknown") : operatorName);
    // Optional rows are left out altogether when the member is missing or null, unlike operator,
    // outcome, started and finished, which are always present.
    if (const Json* asset = answersMember(record, "asset_name"))
        add("asset", "Asset", valueText(asset));
    if (const std::optional<QString> reference = answersText(answersMember(record, "asset_reference"));
        reference && !reference->isEmpty())
        add("reference", "Reference", *reference);
    // Only the text "0" says the pre-start was never submitted.
    if (answersIsText(answersMember(record, "pre_start_status"), "0"))
        add("outcome", "Outcome", QStringLiteral("Not submitted"));
    else if (answersIsText(answersMember(record, "outcome"), "failed"))
        add("outcome", "Outcome", QStringLiteral("Fail"));
    else if (answersIsText(answersMember(record, "outcome"), "success-no"))
        add("outcome", "Outcome", QStringLiteral("Defect recorded — asset still operable"));
    else
        add("outcome", "Outcome", QStringLiteral("Pass"));
    if (answersIsText(answersMember(record, "operator_source"), "guest"))
        add("signed-in", "Signed in", QStringLiteral("As a guest — name typed in"));
    // Stays in the list with an empty value when the time is missing or unreadable.
    add("started", "Started", when(answersMember(record, "start_datetime")));
    // Being in use wins over an end time the record may also hold.
    if (answersIsTrue(answersMember(record, "in_use"))) {
        add("finished", "Finished", QStringLiteral("Still in use"));
    } else {
        const QString finished = when(answersMember(record, "end_datetime"));
        add("finished", "Finished", finished.isEmpty() ? QStringLiteral("—") : finished);
    }
    if (const Json* guide = answersMember(record, "template_title"))
        add("guide", "Guide", valueText(guide));
    if (const Json* hours = answersMember(record, "hours"))
        add("hours", "Hours", valueText(hours));
    if (const Json* kilometres = answersMember(record, "kilometres"))
        add("kilometres", "Kilometres", valueText(kilometres));
    if (const Json* observer = answersMember(record, "observer_name"))
        add("observer", "Observer", valueText(observer));
    // The row follows the record's flag alone, with or without a reader; the address below depends
    // on the reader.
    if (answersIsTrue(answersMember(record, "has_signature")))
        add("signature", "Signature", QStringLiteral("Captured"));
    if (withReader)
        content.signatureUrl = answersText(answersMember(record, "signature_url")).value_or(QString());
    content.showsPhotosNotice = !withReader;

    if (const Json* answers = answersMember(record, "answers"); answers && answers->is_array()) {
        for (const Json& answer : *answers) {
            // Entries that are not objects are dropped first, which also keeps normalisedAnswer()
            // to input it can write members into.
            if (answer.is_object())
                content.answers.push_back(AnswerCard::of(normalisedAnswer(answer), withReader));
        }
    }
    if (const Json* documents = answersMember(record, "documents"); documents && documents->is_array()) {
        for (const Json& document : *documents) {
            if (!document.is_object())
                continue;
            const Json* title = answersMember(document, "title");
            // Here the label carries the state and the value the title, and all document rows
            // share one key. A document without is_signed set to true reads "Recorded".
            content.documents.push_back(
                {QStringLiteral("document"),
                 answersIsTrue(answersMember(document, "is_signed")) ? QStringLiteral("Signed") : QStringLiteral("Recorded"),
                 title ? valueText(title) : QStringLiteral("Document")});
        }
    }
    return content;
}

// The first row with the key wins. None means there is no such row; a row with an empty value
// gives an empty string, as "started" may.
std::optional<QString> Content::summaryValue(const QString& key) const
{
    for (const Row& row : summary) {
        if (row.key == key)
            return row.value;
    }
    return std::nullopt;
}

} // namespace prestart_answers

PrestartAnswersScreenState::PrestartAnswersScreenState(QObject* parent)
    : QObject(parent)
{
    // Gives the getters content before any setter has run.
    rebuild();
}

void PrestartAnswersScreenState::setRecord(Json record)
{
    // Anything but an object becomes an empty record, which still makes a page: title "Pre-start",
    // operator "Unknown", outcome "Pass".
    m_record = record.is_object() ? std::move(record) : Json::object();
    rebuild();
}

QVariant PrestartAnswersScreenState::recordValue() const
{
    return jsonToVariant(m_record);
}

void PrestartAnswersScreenState::setRecordValue(const QVariant& record)
{
    Json value = Json::object();
    // A value from QML that cannot be converted shows as an empty record, so no exception leaves
    // this setter.
    try {
        value = variantToJson(record);
    } catch (const std::exception&) {
        value = Json::object();
    }
    setRecord(std::move(value));
}

// The reader is not owned. Setting the same one again changes nothing; a different one rebuilds
// the content, since having a reader decides whether photos are listed.
void PrestartAnswersScreenState::setMediaReader(PrestartMediaReader* reader)
{
    if (m_reader == reader)
        return;
    m_reader = reader;
    rebuild();
}

void PrestartAnswersScreenState::setOnClose(std::function<void()> onClose)
{
    m_onClose = std::move(onClose);
    // Sent on every call, because two std::function values cannot be compared for a change.
    emit actionsChanged();
}

void PrestartAnswersScreenState::setOnRefresh(std::function<void()> onRefresh)
{
    m_onRefresh = std::move(onRefresh);
    emit actionsChanged();
}

void PrestartAnswersScreenState::setPushed(bool pushed)
{
    if (m_pushed == pushed)
        return;
    m_pushed = pushed;
    emit actionsChanged();
}

QString PrestartAnswersScreenState::photosNotice()
{
    return QStringLiteral("Photos for this pre-start are held in ") + Brand::current().displayName()
        + QStringLiteral(", not on this device.");
}

namespace {

QVariantList answersRowList(const std::vector<prestart_answers::Row>& rows)
{
    QVariantList list;
    list.reserve(qsizetype(rows.size()));
    for (const prestart_answers::Row& row : rows)
        list.append(QVariantMap{{QStringLiteral("key"), row.key},
                                {QStringLiteral("label"), row.label},
                                {QStringLiteral("value"), row.value}});
    return list;
}

} // namespace

QVariantList PrestartAnswersScreenState::summaryRows() const
{
    return answersRowList(m_content.summary);
}

// Makes new lists of plain maps on each call, for QML to read by name. "operable" is false both
// for an asset that cannot be operated and for a yes answer, so those two are told apart by "yes"
// or by an empty "operabilityText".
QVariantList PrestartAnswersScreenState::answers() const
{
    using prestart_answers::Operability;
    QVariantList list;
    list.reserve(qsizetype(m_content.answers.size()));
    for (const prestart_answers::AnswerCard& card : m_content.answers) {
        QVariantList photos;
        for (const prestart_answers::Photo& photo : card.photos)
            photos.append(QVariantMap{{QStringLiteral("url"), photo.url}, {QStringLiteral("label"), photo.label}});
        list.append(QVariantMap{
            {QStringLiteral("question"), card.question},
            {QStringLiteral("yes"), card.yes},
            {QStringLiteral("operable"), card.operability == Operability::Operable},
            {QStringLiteral("operabilityText"), card.operabilityText()},
            {QStringLiteral("context"), card.context},
            {QStringLiteral("fault"), card.fault},
            {QStringLiteral("photos"), photos},
        });
    }
    return list;
}

QVariantList PrestartAnswersScreenState::documents() const
{
    return answersRowList(m_content.documents);
}

void PrestartAnswersScreenState::close()
{
    // Signal listeners hear of it before the callback runs. The callback is called through a copy,
    // so replacing it from inside is harmless.
    emit closeRequested();
    if (auto onClose = m_onClose)
        onClose();
}

// In a workspace the callback starts a new load, which discards this very state; it does so with
// deleteLater, so the object is still there when the call returns.
void PrestartAnswersScreenState::refresh()
{
    emit refreshRequested();
    if (auto onRefresh = m_onRefresh)
        onRefresh();
}

void PrestartAnswersScreenState::rebuild()
{
    // The content is replaced as a whole, so title, rows and cards always come from the same
    // record and reader.
    m_content = prestart_answers::Content::of(m_record, !m_reader.isNull());
    emit contentChanged();
}

// The task ends when the pushed route closes, or at once if the push was refused. `stack` is used
// only before the wait, so the reference need not stay valid through it.
QCoro::Task<> openPrestartAnswers(RouteStack& stack, PrestartAnswersInputs inputs)
{
    auto* state = new PrestartAnswersScreenState();
    state->setRecord(std::move(inputs.record));
    // The reader stays the caller's; only the state made here is deleted at the end.
    state->setMediaReader(inputs.mediaReader.data());
    state->setOnClose(std::move(inputs.onClose));
    state->setOnRefresh(std::move(inputs.onRefresh));
    state->setPushed(true);
    auto* route = new Route(Route::Kind::Page, QStringLiteral("/prestart/answers"),
                            QUrl(QStringLiteral("qrc:/Vantorel/PrestartAnswers/PrestartAnswersScreen.qml")),
                            {{QStringLiteral("state"), QVariant::fromValue<QObject*>(state)}});
    // Held weakly, as the stack may return no route. After the wait the route is not touched
    // again, since it may be gone by then.
    QPointer<Route> pushed = stack.push(route);
    if (pushed) {
        auto closing = pushed->result();
        co_await closing;
    }
    // The view may still read the state while its route closes.
    state->deleteLater();
}

} // namespace vantorel
