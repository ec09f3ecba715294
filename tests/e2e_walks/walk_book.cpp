/*
 * Turns the walks file into WalkBook, Walk and WalkStep values, and draws from a demo script the
 * headings its opening comment lists. Text flows from read to parse, which sorts each line by its
 * shape and attaches steps to the walk opened last. A line of no known shape, a repeated key or a
 * walk without steps ends the reading with std::runtime_error.
 */
#include "e2e_walks/walk_book.h"

#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace vantorel::walks {

// The pointer leads into `steps`, so it holds only while that list is unchanged; null means no
// such key.
const WalkStep* Walk::step(const QString& wanted) const
{
    for (const WalkStep& s : steps)
        if (s.key == wanted)
            return &s;
    return nullptr;
}

const Walk* WalkBook::walk(const QString& wanted) const
{
    for (const Walk& w : walks)
        if (w.key == wanted)
            return &w;
    return nullptr;
}

QStringList WalkBook::printedHeadings() const
{
    QStringList headings;
    for (const Walk& w : walks)
        if (w.printed)
            headings << QStringLiteral("demo: ") + w.title;
    return headings;
}

// The captured part begins with "demo: ", the same form printedHeadings builds, so the two lists
// can be compared as they are.
QStringList WalkBook::headingsListedIn(const QString& scriptText)
{
    static const QRegularExpression listed(QRegularExpression::anchoredPattern(QStringLiteral("#   (demo: \\S.*)")));
    QStringList headings;
    // Only the opening comment: the script's own echo lines begin "demo:" too.
    for (const QString& line : scriptText.split(u'\n')) {
        if (line.startsWith(QLatin1String("#!")))
            continue;
        // The first line without a # ends the search, and a blank line is such a line.
        if (!line.startsWith(u'#'))
            break;
        if (const QRegularExpressionMatch m = listed.match(line); m.hasMatch())
            headings << m.captured(1);
    }
    return headings;
}

WalkBook WalkBook::read(const QString& path)
{
    QFile file(path);
    // Text mode turns CRLF line ends into the bare newline that parse splits on.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read the walks file " + path.toStdString());
    return parse(QString::fromUtf8(file.readAll()));
}

WalkBook WalkBook::parse(const QString& text)
{
    static const QRegularExpression heading(
        QRegularExpression::anchoredPattern(QStringLiteral("(walk|check) ([a-z0-9-]+): (\\S.*)")));
    // Exactly two spaces open a step and four or more continue one, so "    note: x" is a next
    // line, not a step.
    static const QRegularExpression stepLine(
        QRegularExpression::anchoredPattern(QStringLiteral("  ([a-z0-9-]+): (\\S.*)")));
    static const QRegularExpression continued(QRegularExpression::anchoredPattern(QStringLiteral("    +(\\S.*)")));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));

    WalkBook book;
    const QStringList lines = text.split(u'\n');
    // The index counts from 0 and the message from 1.
    const auto fail = [](qsizetype index, const char* why) {
        throw std::runtime_error("walks file, line " + std::to_string(index + 1) + ": " + why);
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(QLatin1String("simulator:"))) {
            book.simulatorFlags = line.mid(10).split(u' ', Qt::SkipEmptyParts);
            continue;
        }
        if (const QRegularExpressionMatch m = heading.match(line); m.hasMatch()) {
            if (book.walk(m.captured(2)))
                fail(i, "a second walk of the same key");
            book.walks.append({m.captured(2), m.captured(3), m.captured(1) == QLatin1String("walk"), {}});
            continue;
        }
        if (book.walks.isEmpty())
            fail(i, "a step before any walk");
        // Fetched afresh for each line, because appending a walk may move the list's elements.
        Walk& walk = book.walks.last();
        if (const QRegularExpressionMatch m = stepLine.match(line); m.hasMatch()) {
            if (walk.step(m.captured(1)))
                fail(i, "a second step of the same key in one walk");
            walk.steps.append({m.captured(1), m.captured(2), {}});
            continue;
        }
        if (const QRegularExpressionMatch m = continued.match(line); m.hasMatch() && !walk.steps.isEmpty()) {
            walk.steps.last().text += u' ' + m.captured(1);
            continue;
        }
        fail(i, "neither a walk, a step nor a step's next line");
    }
    // Names are gathered only now, when next lines have been joined with a space, so a quoted name
    // broken over two lines is found whole.
    for (Walk& walk : book.walks) {
        if (walk.steps.isEmpty())
            throw std::runtime_error("walks file: the walk " + walk.key.toStdString() + " has no steps");
        for (WalkStep& step : walk.steps)
            for (auto it = quoted.globalMatch(step.text); it.hasNext();)
                step.names << it.next().captured(1);
    }
    return book;
}

} // namespace vantorel::walks
