#pragma once

#include "core/json.h"

#include <QString>
#include <QTest>

// QCOMPARE cannot take JSON values: their implicit conversions make its overloads ambiguous.
#define QCOMPARE_JSON(actual, expected)                                                                                \
    do {                                                                                                               \
        const vantorel::Json m_actualJson = (actual);                                                                  \
        const vantorel::Json m_expectedJson = (expected);                                                              \
        if (!(m_actualJson == m_expectedJson))                                                                         \
            QFAIL(qPrintable(QStringLiteral("JSON values differ\n   Actual:   %1\n   Expected: %2")                    \
                                 .arg(QString::fromStdString(m_actualJson.dump()),                                     \
                                      QString::fromStdString(m_expectedJson.dump()))));                                \
    } while (false)
