/*
 * Turns window state, message boxes, host messages, errors and the exit code into one JSON object
 * each. Every event starts from the same helper, which puts the "event" member first, and the
 * caller then appends its own members. Nested objects are built as finished text from the inside
 * out and inserted raw. Nothing is kept between calls, and writing the line out is left to the
 * caller.
 */
#include "platform/headless/headless_events.h"

#include <vector>

#include "platform/headless/json_writer.h"

namespace orvela::platform {

namespace {

JsonMembers Event(std::string_view name) {
  JsonMembers members;
  members.stringUtf8("event", name);
  return members;
}

// The style is inserted raw because JsonHex32 has already made it JSON text; passing it through
// string would encode it a second time.
std::string FrameJson(const FrameState& frame) {
  return JsonMembers()
      .string("title", frame.title)
      .raw("style", JsonHex32(frame.style))
      .number("x", frame.outer.left)
      .number("y", frame.outer.top)
      .number("width", frame.outer.width())
      .number("height", frame.outer.height())
      .boolean("topmost", frame.topmost)
      .boolean("menu", frame.hasMenu)
      .boolean("visible", frame.visible)
      .object();
}

// Runs keep the order in which they were painted, so a reader can compare the array element by
// element.
std::string PaintedJson(const ViewPaint& paint) {
  std::vector<std::string> runs;
  runs.reserve(paint.runs.size());
  for (const TextRun& run : paint.runs) {
    JsonMembers m;
    m.number("x", run.x).number("y", run.y).string("text", run.text);
    if (run.highlight) m.boolean("highlight", true);  // only then, so plain runs read as they always have
    runs.push_back(m.object());
  }
  return JsonArray(runs);
}

}  // namespace

std::string StateEventJson(const FrameState& frame, const ViewState& view, Size viewClient,
                           const ViewPaint& lastPaint, std::string_view extraViewMembers) {
  // "visible" comes from the style bit alone; the range and position are reported even while the
  // bar is hidden.
  std::string vscroll = JsonMembers()
                            .boolean("visible", (view.style & kStyleVScroll) != 0)
                            .number("min", view.scrollMin)
                            .number("max", view.scrollMax)
                            .number("pos", view.scrollPos)
                            .object();
  std::string viewJson = JsonMembers()
                             .number("width", viewClient.cx)
                             .number("height", viewClient.cy)
                             .raw("style", JsonHex32(view.style))
                             .splice(extraViewMembers)
                             .raw("vscroll", vscroll)
                             .raw("painted", PaintedJson(lastPaint))
                             .object();
  return Event("state").raw("frame", FrameJson(frame)).raw("view", viewJson).object();
}

std::string MessageBoxEventJson(std::u16string_view caption, std::u16string_view text, unsigned type) {
  return Event("messagebox").string("caption", caption).string("text", text).unsignedNumber("type", type).object();
}

// wparam is written as unsigned and lparam as signed, so an lparam of -1 stays negative.
std::string HostEventJson(std::u16string_view title, std::uint32_t message, std::uint64_t wparam,
                          std::int64_t lparam) {
  return Event("host")
      .string("title", title)
      .unsignedNumber("message", message)
      .unsignedNumber("wparam", wparam)
      .number("lparam", lparam)
      .object();
}

std::string ErrorEventJson(std::string_view utf8Text) { return Event("error").stringUtf8("text", utf8Text).object(); }

std::string ExitEventJson(int code) { return Event("exit").number("code", code).object(); }

}  // namespace orvela::platform
