#include "core/isolated_text.h"

#include <iterator>
#include <vector>

namespace vantorel {

namespace {

// The direction controls: embeddings and overrides end at U+202C, isolates at U+2069.
enum DirectionControl : char16_t {
    leftToRightEmbedding = 0x202A, rightToLeftEmbedding, popDirectionalFormatting, leftToRightOverride, rightToLeftOverride,
    leftToRightIsolate = 0x2066, rightToLeftIsolate, firstStrongIsolate, popDirectionalIsolate
};

enum class OpenedControl { embedding, isolate };

} // namespace

QString isolatedText(QStringView text)
{
    if (text.isEmpty())
        return {};
    QString out;
    out.reserve(text.size() + 4);
    std::vector<OpenedControl> opened;
    const auto closeParagraph = [&] {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            out += QChar(*it == OpenedControl::isolate ? popDirectionalIsolate : popDirectionalFormatting);
        opened.clear();
        out += QChar(popDirectionalIsolate);
    };
    out += QChar(firstStrongIsolate);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case leftToRightEmbedding:
        case rightToLeftEmbedding:
        case leftToRightOverride:
        case rightToLeftOverride:
            opened.push_back(OpenedControl::embedding);
            break;
        case leftToRightIsolate:
        case rightToLeftIsolate:
        case firstStrongIsolate:
            opened.push_back(OpenedControl::isolate);
            break;
        case popDirectionalFormatting:
            // Closes an embedding of its own isolate only; otherwise it does nothing and stays.
            if (!opened.empty() && opened.back() == OpenedControl::embedding)
                opened.pop_back();
            break;
        case popDirectionalIsolate: {
            // It closes the innermost isolate and every embedding above it; with none of the
            // text's own open it would close ours, so it is left out.
            auto isolate = opened.rbegin();
            while (isolate != opened.rend() && *isolate != OpenedControl::isolate)
                ++isolate;
            if (isolate == opened.rend())
                continue;
            opened.erase(std::prev(isolate.base()), opened.end());
            break;
        }
        default:
            if (c.direction() == QChar::DirB) {
                closeParagraph();
                out += c;
                out += QChar(firstStrongIsolate);
                continue;
            }
        }
        out += c;
    }
    closeParagraph();
    return out;
}

} // namespace vantorel
