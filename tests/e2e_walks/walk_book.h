#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantorel::walks {

/// One step of a walk as scripts/demo prints it.
struct WalkStep
{
    QString key;
    QString text;
    /// The names in double quotes: what the app must show during the step.
    QStringList names;
};

/// One block of the demo: the steps a person follows, in order.
struct Walk
{
    QString key;
    QString title;
    /// Printed by the demo; a check is walked in CI only.
    bool printed = true;
    QList<WalkStep> steps;

    const WalkStep* step(const QString& key) const;
};

/// The demo's walks file: the simulator's flags and the walks, read strictly so that a typo
/// stops the test rather than skipping a step.
struct WalkBook
{
    QStringList simulatorFlags;
    QList<Walk> walks;

    /// Throws std::runtime_error naming the line it could not read.
    static WalkBook read(const QString& path);
    static WalkBook parse(const QString& text);
    const Walk* walk(const QString& key) const;
    /// The headings the demo prints for the printed walks, in order ("demo: <title>").
    QStringList printedHeadings() const;
    /// The headings a demo script's opening comment lists, in order: its lines "#   demo: …".
    static QStringList headingsListedIn(const QString& scriptText);
};

} // namespace vantorel::walks
