#pragma once

#include <QString>
#include <QStringView>

namespace vantorel {

/// `text` set apart for display beside other text: wrapped in FIRST STRONG ISOLATE … POP
/// DIRECTIONAL ISOLATE, with every embedding, override or isolate it opens closed before the end
/// and a stray POP DIRECTIONAL ISOLATE (which would end the isolation early) left out. A
/// direction control inside can then reorder only the text itself, never what follows it on the
/// line. Each paragraph of a text of several is isolated on its own, since a paragraph break ends
/// every isolate. An empty text stays empty. For display only: what is copied or sent keeps the
/// raw value.
QString isolatedText(QStringView text);

} // namespace vantorel
