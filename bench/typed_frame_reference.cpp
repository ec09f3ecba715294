/*
 * Parses a JSON frame of updates, keyed by id, into flat records with simdjson's on-demand parser.
 * The constructor copies the text into padded storage, and read() walks that copy from the start
 * on every call, refilling the same vector, so repeated reads reuse the parser and its buffers. A
 * syntax or type error leaves read() as a simdjson exception.
 */
#include "typed_frame_reference.h"

#include <simdjson.h>

#include <string_view>
#include <vector>

namespace vantorel {

namespace {

/// What the stream's reader needs of an update, as a plain reference reads it.
struct TypedFix
{
    // The string views point into the parser's string buffer, so they hold only until its next
    // iterate() or its destruction.
    std::string_view id;
    double latitude = 0;
    double longitude = 0;
    double heading = 0;
    std::string_view recordTime;
    std::string_view status;
};

} // namespace

struct TypedFrameReader::State
{
    State(const char* text, std::size_t size)
        : frame(text, size)
    { }

    // The parser may read a little past the end of the text, so this copy carries the padding
    // simdjson requires.
    simdjson::padded_string frame;
    simdjson::ondemand::parser parser;
    std::vector<TypedFix> out;
};

TypedFrameReader::TypedFrameReader(const char* text, std::size_t size)
    : m_state(std::make_unique<State>(text, size))
{ }

// Defined here, where State is complete, as the unique_ptr's deleter needs.
TypedFrameReader::~TypedFrameReader() = default;

std::size_t TypedFrameReader::read()
{
    std::vector<TypedFix>& out = m_state->out;
    out.clear();
    simdjson::ondemand::document document = m_state->parser.iterate(m_state->frame);
    for (auto member : document.get_object()) {
        TypedFix fix;
        fix.id = member.unescaped_key().value();
        simdjson::ondemand::object update = member.value().get_object();
        for (auto field : update) {
            const std::string_view key = field.unescaped_key().value();
            if (key == "status") {
                for (auto item : field.value().get_array()) {
                    fix.status = item.get_string().value();
                    // Only the first status is kept; an empty array leaves the view empty.
                    break;
                }
            } else if (key == "location") {
                for (auto place : field.value().get_object()) {
                    const std::string_view name = place.unescaped_key().value();
                    if (name == "latitude")
                        fix.latitude = place.value().get_double();
                    else if (name == "longitude")
                        fix.longitude = place.value().get_double();
                    else if (name == "heading")
                        fix.heading = place.value().get_double();
                    else if (name == "record_time")
                        fix.recordTime = place.value().get_string().value();
                }
            }
        }
        out.push_back(fix);
    }
    return out.size();
}

std::string TypedFrameReader::kernel()
{
    // The library's own builtin_implementation() names the kernel the library was compiled
    // for; the on-demand code inlined here is the one this file's flags chose.
#define VANTOREL_NAME_OF(kernel) #kernel
// The extra macro level expands the argument before # turns it into text; with one level the
// result would be the macro's own name.
#define VANTOREL_KERNEL_NAME(kernel) VANTOREL_NAME_OF(kernel)
    return VANTOREL_KERNEL_NAME(SIMDJSON_BUILTIN_IMPLEMENTATION);
#undef VANTOREL_KERNEL_NAME
#undef VANTOREL_NAME_OF
}

} // namespace vantorel
