#pragma once

#include <QObject>

#include <memory>

// Each test class of the binary has one factory here and one line in main; Q_DECLARE_METATYPE
// lines shared by several classes go here too, since a unity batch may hold several of them.

namespace vantorel {

std::unique_ptr<QObject> makePrestartPartsViewsTest();

std::unique_ptr<QObject> makePrestartPagesViewsTest();
std::unique_ptr<QObject> makePrestartChecklistViewsTest();

std::unique_ptr<QObject> makePrestartHomeViewsTest();

} // namespace vantorel
