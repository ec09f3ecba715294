/*
 * Packs a list of JPEG pictures into an MP4 file that plays them at a fixed rate. The small
 * helpers append big-endian numbers to a byte array, and box and fullBox wrap a finished body in
 * its size and type, so the file is built from the innermost box outwards. motionJpegMp4 puts the
 * file type first, then the index and last the pictures. The index has to state where the pictures
 * start, which depends on its own size, so it is built twice.
 */
#include "sim/mp4_clip.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace vantorel::sim {
namespace {

// Every number in the file is big-endian.
void u8(QByteArray& out, quint8 value)
{
    out.append(char(value));
}

void u16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToBigEndian(value, bytes);
    out.append(bytes, 2);
}

void u24(QByteArray& out, quint32 value)
{
    // The top byte goes first, then the low 16 bits: 0x012345 is written as 01 23 45. Anything
    // above 24 bits is dropped.
    u8(out, quint8(value >> 16));
    u16(out, quint16(value));
}

void u32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The size counts its own four bytes and the four of the type, so an empty body gives 8. The type
// array has a fifth place for the terminating zero, which is not written.
QByteArray box(const char (&type)[5], const QByteArray& body)
{
    QByteArray out;
    u32(out, quint32(8 + body.size()));
    out.append(type, 4);
    return out + body;
}

QByteArray fullBox(const char (&type)[5], quint32 flags, const QByteArray& body)
{
    QByteArray head;
    // Version and flags share these four bytes, the version in the top one. The mask keeps the
    // flags out of it.
    u32(head, flags & 0xffffff); // version 0
    return box(type, head + body);
}

void identityMatrix(QByteArray& out)
{
    // The ones are fixed-point numbers of two kinds: 16.16 for the first two, 2.30 for the last,
    // which is why that one looks different.
    for (const quint32 value : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
        u32(out, value);
}

// An MPEG-4 descriptor short enough for a one-byte length.
QByteArray descriptor(quint8 tag, const QByteArray& body)
{
    QByteArray out;
    u8(out, tag);
    // A length above 127 would set the top bit, which means that another length byte follows. The
    // bodies built here have 1, 13 and 21 bytes.
    u8(out, quint8(body.size()));
    return out + body;
}

QByteArray sampleEntry(QSize size, quint32 largest, quint32 maxBitrate, quint32 avgBitrate)
{
    QByteArray entry(6, '\0');
    u16(entry, 1); // data reference
    entry.append(16, '\0');
    u16(entry, quint16(size.width()));
    u16(entry, quint16(size.height()));
    u32(entry, 0x00480000); // 72 dpi
    u32(entry, 0x00480000);
    u32(entry, 0);
    u16(entry, 1); // one picture per sample
    // The field is always 32 bytes: one for the length, here 10, then the name, then zeros.
    QByteArray compressor("\x0a" "Photo JPEG");
    compressor.resize(32, '\0');
    entry += compressor;
    u16(entry, 0x0018);
    u16(entry, 0xffff);

    QByteArray config;
    u8(config, 0x6c);        // JPEG (ISO/IEC 10918-1)
    // The stream type 4 fills the upper six bits and the lowest bit is reserved as 1, which gives
    // 0x11.
    u8(config, 0x04 << 2 | 1); // a visual stream
    // The field has only 24 bits, so a larger picture is stated as the maximum and does not wrap
    // to a small number.
    u24(config, std::min<quint32>(largest, 0xffffff));
    u32(config, maxBitrate);
    u32(config, avgBitrate);
    QByteArray es;
    u16(es, 1); // stream id
    u8(es, 0);
    es += descriptor(0x04, config) + descriptor(0x06, QByteArray(1, '\x02'));
    return box("mp4v", entry + fullBox("esds", 0, descriptor(0x03, es)));
}

} // namespace

QByteArray motionJpegMp4(const QList<QByteArray>& pictures, QSize size, int framesPerSecond)
{
    // An empty result means refused. The rate divides nothing by zero this way, and both sides fit
    // the 16-bit fields of the sample entry.
    if (pictures.isEmpty() || framesPerSecond < 1 || size.isEmpty() || size.width() > 0xffff
        || size.height() > 0xffff)
        return {};
    qint64 total = 0;
    quint32 largest = 0;
    for (const QByteArray& picture : pictures) {
        total += picture.size();
        // A picture too large for 32 bits would wrap here, but the total then exceeds the limit
        // below and the clip is refused.
        largest = std::max(largest, quint32(picture.size()));
    }
    // Room for the head and index, which stay well under a mebibyte for any clip a camera sends.
    if (total > qint64(std::numeric_limits<quint32>::max()) - (1 << 20))
        return {};
    const auto count = quint32(pictures.size());
    // Multiplied in 64 bits and rounded down: 45 pictures at 25 a second last 1800 ms, 10 at 3 a
    // second 3333 ms.
    const quint32 durationMs = quint32(qint64(count) * 1000 / framesPerSecond);
    const quint32 avgBitrate = quint32(std::min<qint64>(total * 8 * framesPerSecond / count, 0xffffffffLL));
    const quint32 maxBitrate = quint32(std::min<qint64>(qint64(largest) * 8 * framesPerSecond, 0xffffffffLL));

    QByteArray ftyp;
    ftyp += "isom";
    u32(ftyp, 0x200);
    ftyp += "isomiso2mp41";
    ftyp = box("ftyp", ftyp);

    const auto moovAt = [&](quint32 pictureOffset) {
        QByteArray mvhd;
        u32(mvhd, 0);
        u32(mvhd, 0);
        // Ticks per second of the movie. The durations here and in the track header count in these
        // milliseconds, while the media header has its own scale of one tick a picture.
        u32(mvhd, 1000);
        u32(mvhd, durationMs);
        u32(mvhd, 0x00010000); // rate 1.0
        u16(mvhd, 0x0100);     // volume 1.0
        mvhd.append(10, '\0');
        identityMatrix(mvhd);
        mvhd.append(24, '\0');
        u32(mvhd, 2); // next track id

        QByteArray tkhd;
        u32(tkhd, 0);
        u32(tkhd, 0);
        u32(tkhd, 1); // track id
        u32(tkhd, 0);
        u32(tkhd, durationMs);
        tkhd.append(16, '\0'); // reserved, layer, group, volume, reserved
        identityMatrix(tkhd);
        // The sides are 16.16 fixed-point numbers, so a width of 640 is written as 0x02800000.
        u32(tkhd, quint32(size.width()) << 16);
        u32(tkhd, quint32(size.height()) << 16);

        QByteArray mdhd;
        u32(mdhd, 0);
        u32(mdhd, 0);
        u32(mdhd, quint32(framesPerSecond)); // one tick a picture
        u32(mdhd, count);
        u16(mdhd, 0x55c4); // "und"
        u16(mdhd, 0);

        QByteArray hdlr(4, '\0');
        hdlr += "vide";
        hdlr.append(12, '\0');
        // The name has 12 letters, and the length of 13 takes in its terminating zero.
        hdlr.append("VideoHandler", 13);

        QByteArray vmhd(8, '\0');
        QByteArray dref;
        u32(dref, 1);
        dref += fullBox("url ", 1, {}); // the pictures are in this file

        QByteArray stsd;
        u32(stsd, 1);
        stsd += sampleEntry(size, largest, maxBitrate, avgBitrate);
        QByteArray stts;
        // A single run covers the clip: count pictures, each lasting one tick.
        u32(stts, 1);
        u32(stts, count);
        u32(stts, 1);
        // All pictures in one chunk, back to back in the media data.
        QByteArray stsc;
        u32(stsc, 1);
        u32(stsc, 1);
        u32(stsc, count);
        u32(stsc, 1);
        QByteArray stsz;
        // Zero says that the pictures differ in size, so a table with the size of each one
        // follows.
        u32(stsz, 0);
        u32(stsz, count);
        for (const QByteArray& picture : pictures)
            u32(stsz, quint32(picture.size()));
        QByteArray stco;
        u32(stco, 1);
        // Counted from the start of the file, not from the start of the media data.
        u32(stco, pictureOffset);

        const QByteArray stbl = box("stbl", fullBox("stsd", 0, stsd) + fullBox("stts", 0, stts)
                                                + fullBox("stsc", 0, stsc) + fullBox("stsz", 0, stsz)
                                                + fullBox("stco", 0, stco));
        const QByteArray minf = box("minf", fullBox("vmhd", 1, vmhd) + box("dinf", fullBox("dref", 0, dref)) + stbl);
        const QByteArray mdia = box("mdia", fullBox("mdhd", 0, mdhd) + fullBox("hdlr", 0, hdlr) + minf);
        return box("moov", fullBox("mvhd", 0, mvhd) + box("trak", fullBox("tkhd", 3, tkhd) + mdia));
    };
    // The index's size does not depend on the offset it holds.
    const quint32 pictureOffset = quint32(ftyp.size() + moovAt(0).size() + 8);
    QByteArray file = ftyp + moovAt(pictureOffset);
    file.reserve(file.size() + 8 + total);
    // This box header is written by hand, since box would need all the pictures joined in a second
    // buffer first. The limit on the total keeps the size within 32 bits.
    u32(file, quint32(8 + total));
    file += "mdat";
    for (const QByteArray& picture : pictures)
        file += picture;
    return file;
}

} // namespace vantorel::sim
