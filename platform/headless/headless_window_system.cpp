/*
 * Simulates a desktop in memory: frames, host windows, fonts and a clock live in maps and
 * counters, and no real window is opened. Script lines and the inject methods put input on one
 * queue, and each waitEvents call takes at most one step from it, calling the client where the
 * event needs it. Frames and host windows share one handle counter and one stacking order. Results
 * leave as JSON lines, to the event stream if there is one and otherwise to an in-memory log. Time
 * moves only through queued ticks and the configured cost of reading the clock.
 */
#include "platform/headless/headless_window_system.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>

#include "platform/headless/headless_events.h"
#include "platform/headless/headless_metrics.h"
#include "platform/headless/key_names.h"
#include "platform/headless/script_command.h"
#include "platform/text_codec.h"
#include "platform/utf8.h"

namespace orvela::platform {

namespace {

int ClampToInt(long long value) {
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}  // namespace

// With no event stream to report to, a bad setting is only kept in configurationError_ here.
HeadlessWindowSystem::HeadlessWindowSystem() { readConfiguration(); }

HeadlessWindowSystem::HeadlessWindowSystem(std::istream& script, std::ostream& events)
    : script_(&script), events_(&events) {
  readConfiguration();
  if (!configurationError_.empty()) emit(ErrorEventJson(configurationError_));
}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

void HeadlessWindowSystem::readConfiguration() {
  const char* value = std::getenv(kReadCostVariable);
  if (!value || !*value) return;
  std::string_view text(value);
  std::uint32_t cost = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cost);
  // from_chars stops at the first character it cannot use, so the end must be checked too: "12ms"
  // parses as 12 but is refused. 4294967296 fails through ec, as it does not fit 32 bits.
  if (ec != std::errc() || end != text.data() + text.size()) {
    configurationError_ = std::string(kReadCostVariable) + " must be a whole number of milliseconds from 0 to "
                          "4294967295, not \"" + std::string(text) + "\"; using 0";
    return;
  }
  readCost_ = cost;
}

// --- Frames ---

void HeadlessWindowSystem::raise(NativeHandle window) {
  // Removed first, so a window appears only once in the order. Host windows are not in frames_ and
  // therefore count as not topmost.
  std::erase(stacking_, window);
  auto isTopmost = [this](NativeHandle h) {
    auto it = frames_.find(h);
    return it != frames_.end() && it->second.state.topmost;
  };
  // The front of the list is the top of the stack. A topmost window goes to the very front,
  // another one just behind the topmost group: raising B over [T, A], with T topmost, gives [T, B,
  // A].
  auto position = isTopmost(window) ? stacking_.begin()
                                    : std::find_if_not(stacking_.begin(), stacking_.end(), isTopmost);
  stacking_.insert(position, window);
}

NativeHandle HeadlessWindowSystem::createFrame(const FrameState& state) {
  NativeHandle handle = nextWindow_++;
  frames_[handle].state = state;
  // Creation order is kept apart from stacking order: the oldest surviving frame is the main
  // frame, however the windows are raised.
  frameOrder_.push_back(handle);
  raise(handle);
  // Queued rather than delivered at once, so the client is not called back before it has received
  // the handle.
  if (state.visible) queue_.push_back({.kind = PendingEvent::Kind::Expose, .frame = handle});
  return handle;
}

Rect HeadlessWindowSystem::updateFrame(NativeHandle frame, const FrameState& state) {
  auto it = frames_.find(frame);
  if (it == frames_.end()) return state.outer;
  FrameState old = it->second.state;
  it->second.state = state;
  // Must come after the new state is stored, since raise reads the topmost flag from frames_. A
  // frame that loses the flag lands at the front of the ordinary windows.
  if (old.topmost != state.topmost) raise(frame);
  if (!old.visible && state.visible) queue_.push_back({.kind = PendingEvent::Kind::Expose, .frame = frame});
  return state.outer;
}

// Events already queued for this handle stay in the queue; deliver drops them when it no longer
// finds the frame. Handles are not reused, so they cannot reach a later window by mistake.
void HeadlessWindowSystem::destroyFrame(NativeHandle frame) {
  frames_.erase(frame);
  std::erase(frameOrder_, frame);
  std::erase(stacking_, frame);
}

Size HeadlessWindowSystem::frameClientSize(NativeHandle, const Rect& outer, std::uint32_t style) {
  return HeadlessClientSize(outer, style);
}

int HeadlessWindowSystem::verticalScrollBarWidth() { return kHeadlessScrollBarWidth; }

void HeadlessWindowSystem::updateView(NativeHandle frame, const ViewState& state) {
  auto it = frames_.find(frame);
  if (it != frames_.end()) it->second.view = state;
}

// --- Fonts and text ---

FontHandle HeadlessWindowSystem::createFont(const FontSpec& wanted) {
  FontHandle handle = nextFont_++;
  fonts_[handle] = wanted;
  return handle;
}

void HeadlessWindowSystem::destroyFont(FontHandle font) { fonts_.erase(font); }

TextMetrics HeadlessWindowSystem::textMetrics(FontHandle font) {
  // An unknown or destroyed font measures as height 10, while a known font that asks for height 0
  // measures as 12.
  const FontSpec* wanted = this->font(font);
  return HeadlessTextMetrics(wanted ? wanted->height : kHeadlessDefaultFontHeight);
}

Size HeadlessWindowSystem::textExtent(FontHandle font, std::u16string_view text) {
  const FontSpec* wanted = this->font(font);
  return HeadlessTextExtent(wanted ? wanted->height : kHeadlessDefaultFontHeight, text);
}

void HeadlessWindowSystem::paintView(NativeHandle frame, const ViewPaint& paint) {
  auto it = frames_.find(frame);
  if (it == frames_.end()) return;
  // Recorded before the callback, so an onPaint handler that inspects this frame already sees the
  // new paint and count.
  it->second.lastPaint = paint;
  ++it->second.paintCount;
  if (onPaint) onPaint(frame, paint);
}

// --- Message boxes: answered with OK at once ---

std::uint64_t HeadlessWindowSystem::openMessageBox(NativeHandle owner, std::u16string_view caption,
                                                   std::u16string_view text, unsigned type) {
  boxes_.push_back({owner, std::u16string(caption), std::u16string(text), type});
  emit(MessageBoxEventJson(caption, text, type));
  // The identifier is the number of boxes so far, so the first is 1.
  return boxes_.size();
}

// Every box counts as answered by the time it is asked about, so a caller that waits for it to
// close goes on at once.
bool HeadlessWindowSystem::messageBoxOpen(std::uint64_t) { return false; }

// --- Events and time ---

void HeadlessWindowSystem::injectKey(unsigned vk, unsigned modifiers, NativeHandle frame, char32_t typed) {
  queue_.push_back({.kind = PendingEvent::Kind::Key, .frame = frame, .vk = vk, .modifiers = modifiers, .ch = typed});
}

void HeadlessWindowSystem::injectText(std::string_view utf8, NativeHandle frame) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t left = utf8.size();
  while (left > 0) {
    const Utf8Step step = DecodeUtf8(p, left);
    // An incomplete sequence at the end uses up all remaining bytes, which ends the loop. Invalid
    // bytes are stepped over, and only valid code points are queued, one event each.
    const std::size_t used = step.kind == Utf8Kind::incomplete ? left : step.length;
    if (step.kind == Utf8Kind::valid)
      queue_.push_back({.kind = PendingEvent::Kind::Char, .frame = frame, .ch = step.codePoint});
    p += used;
    left -= used;
  }
}

void HeadlessWindowSystem::injectVScroll(int code, int pos, NativeHandle frame) {
  queue_.push_back({.kind = PendingEvent::Kind::VScroll, .frame = frame, .code = code, .pos = pos});
}

void HeadlessWindowSystem::injectResize(int width, int height, NativeHandle frame) {
  queue_.push_back({.kind = PendingEvent::Kind::Resize, .frame = frame, .width = width, .height = height});
}

void HeadlessWindowSystem::injectCloseRequest(NativeHandle frame) {
  queue_.push_back({.kind = PendingEvent::Kind::Close, .frame = frame});
}

void HeadlessWindowSystem::injectExpose(NativeHandle frame) {
  queue_.push_back({.kind = PendingEvent::Kind::Expose, .frame = frame});
}

void HeadlessWindowSystem::advanceClock(std::uint64_t ms) {
  // The clock does not move here; waitEvents spends the tick in its turn, after the input queued
  // before it.
  if (ms > 0) queue_.push_back({.kind = PendingEvent::Kind::Tick, .ms = ms});
}

void HeadlessWindowSystem::deliver(const PendingEvent& event) {
  // Handle 0 is resolved at delivery, not when the event was queued, so it means whichever frame
  // is the main one by then.
  NativeHandle frame = event.frame ? event.frame : mainFrame();
  auto it = frames_.find(frame);
  if (it == frames_.end() || !client_) return;
  switch (event.kind) {
    case PendingEvent::Kind::Key:
      client_->onKey(frame, event.vk, event.modifiers);
      // onKey may have destroyed the frame, so it is looked up again before the character follows.
      // The last argument tells a character produced by a key (true) from injected text (false).
      if (event.ch != 0 && frames_.count(frame) != 0) client_->onChar(frame, event.ch, true);
      break;
    case PendingEvent::Kind::Char:
      client_->onChar(frame, event.ch, false);
      break;
    case PendingEvent::Kind::VScroll:
      client_->onVScroll(frame, event.code, event.pos);
      break;
    case PendingEvent::Kind::Resize: {
      // The stored rectangle changes before the client hears of it, so both agree during the
      // callback. The sums are made in long long and clamped: left 2147483000 plus width 1000
      // gives right 2147483647.
      Rect& outer = it->second.state.outer;
      outer.right = ClampToInt(static_cast<long long>(outer.left) + event.width);
      outer.bottom = ClampToInt(static_cast<long long>(outer.top) + event.height);
      client_->onFrameConfigured(frame, outer);
      break;
    }
    case PendingEvent::Kind::Close:
      client_->onCloseRequest(frame);
      break;
    case PendingEvent::Kind::Expose:
      client_->onExpose(frame);
      break;
    // waitEvents consumes ticks itself and does not pass them on; the case only completes the
    // switch.
    case PendingEvent::Kind::Tick:
      break;
  }
}

bool HeadlessWindowSystem::waitEvents(int timeoutMs) {
  // The next line is read only once the queue is empty, so everything one script line caused is
  // delivered before the next line runs.
  if (queue_.empty() && script_ && !inputEnded_) {
    readScriptLine();
    // A line such as dump or host queues nothing; returning true gives the caller its turn before
    // another line is read.
    if (queue_.empty() && !inputEnded_) return true;
  }
  if (queue_.empty()) {
    if (!inputEnded_) return true;
    // At the end of input the main frame gets one close request, and the loop goes on so that the
    // client can act on it. A later call with an empty queue returns false, which ends the run.
    if (!closeDelivered_) {
      closeDelivered_ = true;
      NativeHandle frame = mainFrame();
      if (frame && client_) {
        client_->onCloseRequest(frame);
        return true;
      }
    }
    return false;
  }
  PendingEvent& front = queue_.front();
  if (front.kind == PendingEvent::Kind::Tick) {
    // A tick longer than the timeout is spent in parts, so the caller can run timers in between:
    // 500 ms with a timeout of 200 takes steps of 200, 200 and 100. A negative timeout takes the
    // whole tick.
    std::uint64_t step = timeoutMs < 0 ? front.ms : std::min<std::uint64_t>(front.ms, timeoutMs);
    // The clock is 32 bits wide and wraps to 0 past 4294967295.
    clock_ += static_cast<std::uint32_t>(step);
    front.ms -= step;
    if (front.ms == 0) queue_.pop_front();
    return true;
  }
  // Taken off the queue first: the client may call back into the backend.
  PendingEvent event = front;
  queue_.pop_front();
  deliver(event);
  return true;
}

std::uint32_t HeadlessWindowSystem::tickCount() {
  // The cost is added after the value is taken, so it shows from the next reading on: at 100 with
  // a cost of 5, two calls return 100 and 105.
  std::uint32_t now = clock_;
  clock_ += readCost_;
  return now;
}

// --- Foreign windows ---

NativeHandle HeadlessWindowSystem::createHostWindow(std::u16string_view title) {
  NativeHandle handle = nextWindow_++;
  hosts_[handle].title = std::u16string(title);
  raise(handle);
  return handle;
}

NativeHandle HeadlessWindowSystem::findForeignWindow(std::u16string_view title) {
  // Searched from the top of the stack, so of several hosts with the same title the frontmost
  // wins. Frames are passed over, even with a matching title.
  for (NativeHandle handle : stacking_) {
    auto it = hosts_.find(handle);
    if (it != hosts_.end() && it->second.title == title) return handle;
  }
  return 0;
}

bool HeadlessWindowSystem::sendForeignMessage(NativeHandle window, std::uint32_t message, std::uint64_t wparam,
                                              std::int64_t lparam) {
  auto it = hosts_.find(window);
  if (it == hosts_.end()) return false;
  hostMessages_.push_back({window, it->second.title, message, wparam, lparam});
  emit(HostEventJson(it->second.title, message, wparam, lparam));
  return true;
}

// --- Scripting ---

void HeadlessWindowSystem::emit(const std::string& line) {
  // Flushed after each line, so a program reading the other end of a pipe can react before sending
  // more script.
  if (events_) {
    *events_ << line << '\n' << std::flush;
  } else {
    eventLog_.push_back(line);
  }
}

void HeadlessWindowSystem::readScriptLine() {
  std::string line;
  // A last line without a newline is still returned and run; the end is noticed by the following
  // read.
  if (!std::getline(*script_, line)) {
    inputEnded_ = true;
    return;
  }
  runScriptLine(line);
}

void HeadlessWindowSystem::runScriptLine(std::string_view line) {
  ScriptCommand command = ParseScriptCommand(line);
  using Kind = ScriptCommand::Kind;
  // These commands act on the main frame. Checking here reports the problem to the script, where
  // deliver would drop the event silently.
  const char* needsFrame = command.kind == Kind::Key      ? "key"
                           : command.kind == Kind::Type   ? "type"
                           : command.kind == Kind::Scroll ? "scroll"
                           : command.kind == Kind::Resize ? "resize"
                           : command.kind == Kind::Close  ? "close"
                           : command.kind == Kind::Dump   ? "dump"
                                                          : nullptr;
  if (needsFrame && !mainFrame()) {
    emit(ErrorEventJson(std::string(needsFrame) + ": there is no frame"));
    return;
  }
  switch (command.kind) {
    case Kind::Empty:
      break;
    case Kind::Invalid:
      emit(ErrorEventJson(command.error));
      break;
    case Kind::Key:
      // Frame 0 stands for the main frame. The character travels in the same event as the key, so
      // nothing can come between the two; 0 means that no character follows.
      injectKey(command.vk, command.modifiers, 0, CharacterTypedBy({command.vk, command.modifiers}));
      break;
    case Kind::Type:
      injectText(command.text);
      break;
    case Kind::Scroll:
      injectVScroll(command.code, command.pos);
      break;
    case Kind::Resize:
      injectResize(command.width, command.height);
      break;
    case Kind::Tick:
      advanceClock(command.ms);
      break;
    case Kind::Host:
      // Takes effect at once without using the queue, so the window can be found as soon as the
      // line has run.
      createHostWindow(Utf8ToUtf16Escaped(command.title));
      break;
    case Kind::Close:
      injectCloseRequest();
      break;
    case Kind::Dump:
      // Written at once. When waitEvents reads the line, the queue is empty, so the state includes
      // all input from earlier lines.
      emit(stateJson(mainFrame()));
      break;
  }
}

void HeadlessWindowSystem::runEnded(int code) {
  // Only the first call reports; later ones are ignored, whatever their code.
  if (exitReported_) return;
  exitReported_ = true;
  emit(ExitEventJson(code));
}

// --- Inspection ---

NativeHandle HeadlessWindowSystem::mainFrame() const { return frameOrder_.empty() ? 0 : frameOrder_.front(); }

// The pointer leads into the stored entry, so it must not be used after destroyFrame removes that
// frame.
const FrameState* HeadlessWindowSystem::frame(NativeHandle frame) const {
  auto it = frames_.find(frame);
  return it == frames_.end() ? nullptr : &it->second.state;
}

const ViewState* HeadlessWindowSystem::view(NativeHandle frame) const {
  auto it = frames_.find(frame);
  return it == frames_.end() ? nullptr : &it->second.view;
}

Size HeadlessWindowSystem::viewClientSize(NativeHandle frame) const {
  auto it = frames_.find(frame);
  if (it == frames_.end()) return {};
  Size client = HeadlessClientSize(it->second.state.outer, it->second.state.style);
  // The scroll bar takes its width from inside the frame's client area: a captioned frame 200 wide
  // has 198, and 182 with the bar. Very narrow frames stop at 0.
  if (it->second.view.style & kStyleVScroll) client.cx = std::max(0, client.cx - kHeadlessScrollBarWidth);
  return client;
}

const ViewPaint* HeadlessWindowSystem::lastPaint(NativeHandle frame) const {
  auto it = frames_.find(frame);
  // Null until the first paint, which tells a view that was not painted from one that was painted
  // with no text.
  return it == frames_.end() || it->second.paintCount == 0 ? nullptr : &it->second.lastPaint;
}

int HeadlessWindowSystem::paintCount(NativeHandle frame) const {
  auto it = frames_.find(frame);
  return it == frames_.end() ? 0 : it->second.paintCount;
}

const FontSpec* HeadlessWindowSystem::font(FontHandle font) const {
  auto it = fonts_.find(font);
  return it == fonts_.end() ? nullptr : &it->second;
}

std::string HeadlessWindowSystem::stateJson(NativeHandle frame) const {
  auto it = frames_.find(frame);
  if (it == frames_.end()) return ErrorEventJson("dump: there is no frame");
  // The extra members come from runReport_ when one is set; otherwise the empty string adds
  // nothing to the view object.
  std::string extra = runReport_ ? runReport_->viewMembers() : std::string();
  return StateEventJson(it->second.state, it->second.view, viewClientSize(frame), it->second.lastPaint, extra);
}

}  // namespace orvela::platform
