#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vantorel::asset_control_text {

/// One member of a root object: its name (without escapes) and its value's text.
struct RootMember
{
    std::string_view name;
    std::string_view value;
};

/// A root object cut into its members, and the items of its one long list.
struct RootCut
{
    std::vector<RootMember> members;
    /// The items of the member named as asked for, when that member is a list.
    std::optional<std::vector<std::string_view>> items;
};

/// One past the end of the JSON value that starts at `at` (a container, a text or a scalar);
/// null when the text ends first. It finds the end only: the value itself is not checked.
const char* jsonValueEnd(const char* at, const char* end);

/// The members of the root object of `text`, in order, and the items of the list named `list`:
/// only cut, so each member and item must still be read strictly. None when the text is not an object,
/// a member name holds an escape or comes twice, or the text goes on after the object: the
/// caller then reads the whole text strictly, which names the fault.
/// `onItem`, when given, hears each item of the list (its place and its text) as soon as it is
/// found, so that the caller can start on it while the rest is cut.
std::optional<RootCut> cutRootObject(std::string_view text, std::string_view list,
                                        const std::function<void(std::size_t, std::string_view)>& onItem = {});

} // namespace vantorel::asset_control_text
