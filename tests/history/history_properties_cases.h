/*
 * Holds one table of raw properties texts, each paired with the id, event and address a reader
 * should draw from it. A data-driven test copies the rows into its columns and splices the texts
 * into a reply unchanged.
 */
#pragma once

// Records' properties as the platform may write them: members out of order, every escape,
// number forms and nested values. Kept apart from the test class, whose source moc reads.

#include <QByteArray>
#include <QList>
#include <QString>

namespace vantorel::history_fixture {

// An empty expected string covers both a missing value and an empty one, because the test compares
// with value_or(QString()).
struct PropertiesCase
{
    const char* name;
    QByteArray properties;
    QString id;
    QString event;
    QString address;
};

inline QList<PropertiesCase> propertiesCases()
{
    // Every row carries this member, since a record without a readable time refuses the reply it
    // is in.
    const QByteArray time = "\"record_time\":\"2024-05-01T10:00:00Z\"";
    // Numbers come back in decoded form, so 1e2 is expected as 100.0. The id "a\0b" needs its
    // length of 3, or the text would end at the zero. In the address order row the blank address
    // is passed over and "B" beats "C", although "C" is sent first.
    return {
        {"members out of order", "{\"speed\":1,\"id\":7,\"event_reason\":51," + time + "}", "7", "51", ""},
        {"decimal forms",
         "{" + time
             + ",\"id\":12.0,\"event_reason\":1e2,\"speed\":0.1,\"heading\":-0.0,\"device_odo\":1.5e300,"
               "\"x\":123456789.125,\"y\":1E-7}",
         "12.0", "100.0", ""},
        {"large integers",
         "{" + time + ",\"id\":18446744073709551615,\"event_reason\":-9223372036854775808,\"device_rh\":4294967296}",
         "18446744073709551615", "-9223372036854775808", ""},
        {"escapes and unicode",
         "{" + time
             + ",\"address\":\" \\\"Q\\\" \\\\ \\/ \\b\\f\\n\\r\\t\\u0001\\u001f\\u007f Stra\\u00dfe \\ud83d\\ude97 \","
               "\"id\":\"a\\u0000b\"}",
         QString::fromUtf8("a\0b", 3), "",
         QString::fromUtf8("\"Q\" \\ / \b\f\n\r\t\x01\x1f\x7f Stra\xc3\x9f" "e \xf0\x9f\x9a\x97")},
        {"names that need escapes", "{\"z\\n\":1,\"\\u00e9\":2,\"A\":3,\"a\":null," + time + "}", "", "", ""},
        {"nested values",
         "{" + time
             + ",\"id\":{\"b\":1,\"a\":[true,null,{\"d\":0.5,\"c\":\"x\"}]},\"event_reason\":[1,2],"
               "\"io\":{\"2\":false,\"10\":true}}",
         "{\"a\":[true,null,{\"c\":\"x\",\"d\":0.5}],\"b\":1}", "[1,2]", ""},
        {"booleans and null", "{" + time + ",\"id\":true,\"event_reason\":null,\"address\":false}", "true", "", ""},
        {"address order",
         "{\"location_address\":\"C\",\"formatted_address\":\"B\",\"address\":\" \"," + time + "}", "", "", "B"},
        {"empty text", "{\"id\":\"\",\"address\":\"\"," + time + "}", "", "", ""},
    };
}

} // namespace vantorel::history_fixture
