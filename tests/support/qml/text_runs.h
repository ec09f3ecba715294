#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

namespace vantorel::testing {

/// `text` as a person reads it: without the invisible marks that isolate a name from the words
/// around it (U+2068 and U+2069), so a test or a walk finds "Delete “Depot”?" by its words.
inline QString readableText(QString text)
{
    text.remove(QChar(0x2068));
    text.remove(QChar(0x2069));
    return text;
}

/// How `line` is drawn on one left-to-right line when the `length` characters at `from` are
/// another's text (a name): empty when every character of the text before lies left of the
/// name, every character after lies right of it, and both read in their own order, left to
/// right; otherwise what is out of place. Qt Quick's Text lays out with the same QTextLayout.
inline QString textRunProblem(const QString& line, qsizetype from, qsizetype length, const QFont& font = QFont())
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine textLine = layout.createLine();
    textLine.setLineWidth(1e6);
    layout.endLayout();

    // A character's box runs between its leading and its trailing edge, whichever its direction.
    struct Box
    {
        qreal left;
        qreal right;
    };
    const auto box = [&](qsizetype at) {
        int position = int(at);
        const qreal leading = textLine.cursorToX(&position, QTextLine::Leading);
        position = int(at);
        const qreal trailing = textLine.cursorToX(&position, QTextLine::Trailing);
        return Box{std::min(leading, trailing), std::max(leading, trailing)};
    };
    const auto visible = [&](qsizetype at) { return box(at).right > box(at).left; };

    const qsizetype end = from + length;
    qreal nameLeft = 1e9;
    qreal nameRight = -1e9;
    for (qsizetype at = from; at < end; ++at)
        if (visible(at)) {
            nameLeft = std::min(nameLeft, box(at).left);
            nameRight = std::max(nameRight, box(at).right);
        }
    const auto readsInOrder = [&](qsizetype first, qsizetype last, qreal after, qreal before) -> QString {
        qreal previous = after;
        for (qsizetype at = first; at < last; ++at) {
            if (!visible(at))
                continue;
            const Box b = box(at);
            if (b.left + 0.01 < previous || b.right > before + 0.01)
                return QStringLiteral("\"%1\" (character %2) is drawn out of order at %3-%4")
                    .arg(line.at(at))
                    .arg(at)
                    .arg(b.left)
                    .arg(b.right);
            previous = b.right;
        }
        return {};
    };
    if (QString problem = readsInOrder(0, from, -1e9, nameLeft); !problem.isEmpty())
        return QStringLiteral("before the name: ") + problem;
    if (QString problem = readsInOrder(end, line.size(), nameRight, 1e9); !problem.isEmpty())
        return QStringLiteral("after the name: ") + problem;
    return {};
}

/// Names made from `word` that turn text around, as a test table lists them with their rows'
/// names: an override left open inside it, an isolate left open before it, a right-to-left mark
/// after it.
inline QList<std::pair<const char*, QString>> turningNames(const QString& word)
{
    const qsizetype space = std::max<qsizetype>(word.indexOf(u' '), 0);
    return {{"an override", word.left(space) + QChar(0x202E) + word.mid(space)},
            {"an isolate left open", QChar(0x2066) + word},
            {"a right-to-left mark", word + QChar(0x200F)}};
}

/// What is out of place when `text`, a view's text of one or more lines, is drawn with `name`
/// shown in it (each occurrence in turn, the others made plain): its lines are laid out as the
/// one paragraph Qt Quick makes of them, so a direction control left open in one line shows
/// in the next. Empty when every occurrence reads apart from the rest; `occurrences`, when
/// given, is how many there were.
inline QString nameRunProblem(const QString& text, const QString& name, const QFont& font = QFont(),
                              qsizetype* occurrences = nullptr)
{
    // One line of a layout is measured, so the lines are joined by a mark that keeps them one
    // paragraph, as the line separator Qt Quick puts for a line feed does.
    const QString paragraph = QString(text).replace(u'\n', QStringLiteral(" | "));
    const qsizetype count = name.isEmpty() ? 0 : paragraph.count(name);
    if (occurrences)
        *occurrences = count;
    for (qsizetype k = 0; k < count; ++k) {
        QString line = paragraph;
        qsizetype from = -1;
        qsizetype seen = 0;
        for (qsizetype at = line.indexOf(name); at >= 0; at = line.indexOf(name, at + 1), ++seen) {
            if (seen == k) {
                from = at;
                continue;
            }
            line.replace(at, name.size(), QStringLiteral("Name"));
        }
        if (QString problem = textRunProblem(line, from, name.size(), font); !problem.isEmpty())
            return line + QStringLiteral(": ") + problem;
    }
    return {};
}

} // namespace vantorel::testing
