// The event lines of the headless scripting mode, each one JSON object.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window_system.h"

namespace orvela::platform {

// {"event":"state","frame":{...},"view":{...}}. viewClient is the view's client
// area; extraViewMembers (members text without braces, may be empty) is placed
// in "view" after "style" and before "vscroll" and "painted".
std::string StateEventJson(const FrameState& frame, const ViewState& view, Size viewClient,
                           const ViewPaint& lastPaint, std::string_view extraViewMembers);
std::string MessageBoxEventJson(std::u16string_view caption, std::u16string_view text, unsigned type);
std::string HostEventJson(std::u16string_view title, std::uint32_t message, std::uint64_t wparam,
                          std::int64_t lparam);
std::string ErrorEventJson(std::string_view utf8Text);
std::string ExitEventJson(int code);

}  // namespace orvela::platform
