#pragma once

#include <QByteArrayView>

#include <string>
#include <string_view>
#include <vector>

namespace vantorel {

/// The member names of the root object of a JSON text (or, with `member`, of the root's
/// member object of that name), in the order the text has them. Sorted objects lose that
/// order, and ordered ones search their members one by one on every insertion, which is
/// quadratic for a fleet; this reads the names alone. The text must already have passed
/// strict decoding: anything else gives the names read so far.
std::vector<std::string> objectKeysInOrder(QByteArrayView json, std::string_view member = {});

} // namespace vantorel
