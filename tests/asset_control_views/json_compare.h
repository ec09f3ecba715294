#pragma once

#include "core/json.h"

#include <QString>
#include <QTest>

// Json has no QTest printer: both sides are shown as their text.
#define COMPARE_JSON(actual, expected)                                                                                 \
    QVERIFY2((actual) == (expected), qPrintable(QString::fromStdString((actual).dump() + " != " + (expected).dump())))
