#pragma once

#include "core/json.h"

#include <QString>
#include <QTest>

// QCOMPARE cannot take JSON values: their implicit conversions make its overloads ambiguous.
#define QCOMPARE_JSON(actual, expected)                                                                    \
    do {                                                                                                   \
        const vantorel::Json actualJson_ = (actual);                                                       \
        const vantorel::Json expectedJson_ = (expected);                                                   \
        if (!(actualJson_ == expectedJson_))                                                               \
            QFAIL(qPrintable(QStringLiteral("JSON values differ\n   Actual:   %1\n   Expected: %2")        \
                                 .arg(QString::fromStdString(actualJson_.dump()),                          \
                                      QString::fromStdString(expectedJson_.dump()))));                     \
    } while (false)
