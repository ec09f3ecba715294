/*
 * Turns cache rows into readable text and, for guides, questions and documents, into JSON objects.
 * Each toString() chains name and value pairs through a RowText, which picks a valueText()
 * overload by the value's type and joins the pieces into one line. The toJson() methods assign
 * their keys one at a time, and jsonOf() handles the optional texts and times. Nothing is shared
 * between calls: each result is built afresh from the row's own fields, and the row is not
 * changed.
 */
#include "prestart/cache/cache_rows.h"

#include <QStringList>

namespace vantorel {

namespace cache_row_text {

// The overload is picked by the argument's static type. A string literal or other char pointer
// would pick bool and print "true", because that conversion outranks the one to QString.
QString valueText(qint64 value) { return QString::number(value); }
QString valueText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
// Seventeen significant digits are enough to read the same double back, at the price of long
// output for some values: 0.1 prints as 0.10000000000000001, while 1250.5 stays 1250.5.
QString valueText(double value) { return QString::number(value, 'g', 17); }
// Text goes in without quotes or escapes, so a comma or bracket inside a value looks like the
// row's own punctuation. The result is for reading, not for parsing.
QString valueText(const QString& value) { return value; }
// A UTC time ends in "Z", but a time in the system's local zone prints with no offset, unlike the
// stored form from cacheTimeText().
QString valueText(const QDateTime& value) { return value.toString(Qt::ISODateWithMs); }

// An overload for a further value type must stand above this template: for Qt and built-in types,
// the call inside finds only the overloads already declared here.
template <typename T>
QString valueText(const std::optional<T>& value)
{
    // An absent value still prints, so a row shows the same fields whatever it holds. A present
    // text "null" looks the same as an absent one.
    return value ? valueText(*value) : QStringLiteral("null");
}

/// "Name(field: value, ...)".
class RowText
{
public:
    explicit RowText(const char* name)
        : m_text(QString::fromLatin1(name) + QLatin1Char('('))
    { }

    template <typename T>
    RowText& operator()(const char* field, const T& value)
    {
        // The count is tested before it is raised, so the first field sees 0 and gets no
        // separator. A serial A1 on asset 7 gives "CachedSerial(serial: A1, assetId: 7)".
        if (m_fields++ > 0)
            m_text += QStringLiteral(", ");
        m_text += QString::fromLatin1(field) + QStringLiteral(": ") + valueText(value);
        return *this;
    }

    // Closes the bracket in a copy and leaves m_text open, so the returned text does not depend on
    // the temporary RowText that built it.
    QString done() const { return m_text + QLatin1Char(')'); }

private:
    QString m_text;
    int m_fields = 0;
};

// An absent text becomes a JSON null, while a present but empty one stays an empty string.
OrderedJson jsonOf(const std::optional<QString>& text) { return text ? OrderedJson(text->toStdString()) : OrderedJson(); }

OrderedJson jsonOf(const std::optional<QDateTime>& time)
{
    if (!time)
        return OrderedJson();
    // Whole milliseconds, the lower whole number: QDateTime holds no finer unit.
    return OrderedJson(time->toMSecsSinceEpoch());
}

} // namespace cache_row_text

using cache_row_text::RowText;
using cache_row_text::jsonOf;

// The fields are listed by hand: one added to the struct shows up here only once it joins the
// chain, and the compiler does not point out the omission.
QString CachedAsset::toString() const
{
    return RowText("CachedAsset")("id", id)("reference", reference)("name", name)("imageUrl", imageUrl)("site", site)(
               "customer", customer)("client", client)("includeLinkedQualifications", includeLinkedQualifications)(
               "offlineEligible", offlineEligible)("preStartStatus", preStartStatus)("hourMeter", hourMeter)(
               "meters", meters)("siteId", siteId)("customerId", customerId)("clientId", clientId)
        .done();
}

QString CachedSerial::toString() const
{
    return RowText("CachedSerial")("serial", serial)("assetId", assetId).done();
}

QString CachedTrackerSerial::toString() const
{
    return RowText("CachedTrackerSerial")("serial", serial)("assetId", assetId).done();
}

QString CachedAssetGuide::toString() const
{
    return RowText("CachedAssetGuide")("assetId", assetId)("guideId", guideId).done();
}

QString CachedAssetQualification::toString() const
{
    return RowText("CachedAssetQualification")("assetId", assetId)("qualificationId", qualificationId).done();
}

QString CachedGuide::toString() const
{
    return RowText("CachedGuide")("id", id)("name", name)("signatureRequired", signatureRequired)(
               "nominateObserver", nominateObserver)("randomiseQuestions", randomiseQuestions)(
               "allowHoursUpdate", allowHoursUpdate)("requireHoursUpdate", requireHoursUpdate)(
               "requireKilometersUpdate", requireKilometersUpdate)("meterTypeToUpdateKms", meterTypeToUpdateKms)(
               "isOnHireChecklist", isOnHireChecklist)
        .done();
}

OrderedJson CachedGuide::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["name"] = jsonOf(name);
    json["signatureRequired"] = signatureRequired;
    json["nominateObserver"] = nominateObserver;
    json["randomiseQuestions"] = randomiseQuestions;
    json["allowHoursUpdate"] = allowHoursUpdate;
    json["requireHoursUpdate"] = requireHoursUpdate;
    json["requireKilometersUpdate"] = requireKilometersUpdate;
    // QString has to be converted to a std::string, in UTF-8, before the JSON value can hold it.
    json["meterTypeToUpdateKms"] = meterTypeToUpdateKms.toStdString();
    json["isOnHireChecklist"] = isOnHireChecklist;
    return json;
}

QString CachedQuestion::toString() const
{
    return RowText("CachedQuestion")("id", id)("guideId", guideId)("order", order)("title", title)("context", context)(
               "imageUrl", imageUrl)("requiredToBeYes", requiredToBeYes)("noStillOperates", noStillOperates)(
               "imageRequiredForYesResponse", imageRequiredForYesResponse)(
               "generateWorkOrderOnFailure", generateWorkOrderOnFailure)("updatedAt", updatedAt)
        .done();
}

OrderedJson CachedQuestion::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["guideId"] = guideId;
    json["order"] = order;
    json["title"] = title.toStdString();
    json["context"] = jsonOf(context);
    json["imageUrl"] = jsonOf(imageUrl);
    json["requiredToBeYes"] = requiredToBeYes;
    json["noStillOperates"] = noStillOperates;
    json["imageRequiredForYesResponse"] = imageRequiredForYesResponse;
    json["generateWorkOrderOnFailure"] = generateWorkOrderOnFailure;
    // The same time is a number here and ISO text in toString(): one and a half seconds after the
    // epoch gives 1500.
    json["updatedAt"] = jsonOf(updatedAt);
    return json;
}

QString CachedDocument::toString() const
{
    return RowText("CachedDocument")("id", id)("guideId", guideId)("title", title)("context", context)("url", url)(
               "requiredToBeYes", requiredToBeYes)
        .done();
}

OrderedJson CachedDocument::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["guideId"] = guideId;
    // A document's title may be absent and its url may not, whereas a question always has a title;
    // hence jsonOf() here and a direct conversion for url.
    json["title"] = jsonOf(title);
    json["context"] = jsonOf(context);
    json["url"] = url.toStdString();
    json["requiredToBeYes"] = requiredToBeYes;
    return json;
}

QString CachedQualification::toString() const
{
    return RowText("CachedQualification")("id", id)("name", name).done();
}

QString CachedSubQualification::toString() const
{
    return RowText("CachedSubQualification")("qualificationId", qualificationId)(
               "subQualificationId", subQualificationId)("direct", direct)
        .done();
}

QString CachedHeldQualification::toString() const
{
    return RowText("CachedHeldQualification")("websiteUserId", websiteUserId)("qualificationId", qualificationId)(
               "expiry", expiry)
        .done();
}

QString CachedInduction::toString() const
{
    return RowText("CachedInduction")("id", id)("name", name).done();
}

QString CachedInductionRequirement::toString() const
{
    return RowText("CachedInductionRequirement")("websiteUserId", websiteUserId)("inductionId", inductionId)(
               "level", level)("placeId", placeId)("nextDue", nextDue)
        .done();
}

QString CachedObserver::toString() const
{
    return RowText("CachedObserver")("id", id)("name", name).done();
}

QString SyncMetaRow::toString() const
{
    // A whole-number field such as staleSyncWarningDays has to be a qint64, alone or in an
    // optional: a plain int converts equally well to qint64, bool and double, so the valueText()
    // call would be ambiguous and not compile.
    return RowText("SyncMetaRow")("id", id)("serverTime", serverTime)("etag", etag)("lastSyncAt", lastSyncAt)(
               "staleSyncWarningDays", staleSyncWarningDays)("websiteUserId", websiteUserId)(
               "kioskAssetNamed", kioskAssetNamed)("kioskAssetId", kioskAssetId)
        .done();
}

} // namespace vantorel
