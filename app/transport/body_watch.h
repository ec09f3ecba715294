#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace vantorel {

/// Watches a reply's body while it comes in, to read it before it is whole. The exchange calls
/// it on its own thread, and only while the body stays in one place: room for its whole declared
/// length is set aside at once, so the bytes told stay where they are until moving() or kept().
class BodyWatch
{
public:
    virtual ~BodyWatch() = default;

    /// The body so far: at the place of the last call and no shorter.
    virtual void grown(QByteArrayView soFar) = 0;
    /// The whole body, in the place grown() told; the watch may keep it to read on.
    virtual void kept(const QByteArray& body) = 0;
    /// The bytes told are about to move or go (a failure, a body longer than declared): on
    /// return nothing reads them any more.
    virtual void moving() = 0;
};

} // namespace vantorel
