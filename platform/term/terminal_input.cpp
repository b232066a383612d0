// Terminal input: keys, the Escape prefix of Alt, resizes and the wheel.
#include <cstdlib>

#include "platform/term/curses_include.h"
#include "platform/term/frame_geometry.h"
#include "platform/term/terminal_backend.h"

namespace orvela::platform::term {
namespace {

bool CodeIsBound(int code) {
  char* bound = keybound(code, 0);
  bool taken = bound != nullptr;
  std::free(bound);
  return taken || keyname(code) != nullptr;
}

// How many times the view scrolls by a line per wheel step.
constexpr int kWheelLines = 3;

}  // namespace

void TerminalBackend::buildKeyMap() {
  // The function keys the terminal description names.
  for (int code = KEY_MIN; code <= KEY_MAX; ++code) {
    const char* name = keyname(code);
    if (name == nullptr) continue;
    if (auto press = KeyForName(name)) functionKeys_[code] = *press;
  }
  // The modified forms: by their extended names where the description has
  // them, else by the sequences terminals usually send.
  int freeCode = KEY_MAX + 1;
  for (const ExtendedKey& key : ExtendedKeys()) {
    std::string sequence = TerminfoString(key.name.c_str());
    if (!sequence.empty()) {
      int code = key_defined(sequence.c_str());
      if (code > 0) functionKeys_.try_emplace(code, key.press);
      continue;
    }
    for (const std::string& usual : key.usualSequences) {
      // A sequence the description already binds (under another name) or
      // that would clash with one of its own keeps that meaning.
      if (key_defined(usual.c_str()) != 0) continue;
      while (CodeIsBound(freeCode) || functionKeys_.count(freeCode) != 0) ++freeCode;
      if (define_key(usual.c_str(), freeCode) == OK) functionKeys_[freeCode] = key.press;
    }
  }
}

bool TerminalBackend::readInput() {
  wtimeout(stdscr, 0);
  wint_t ch = 0;
  int result = wget_wch(stdscr, &ch);
  if (result == ERR) return false;
  if (result == KEY_CODE_YES) {
    int code = static_cast<int>(ch);
    if (code == KEY_RESIZE) {
      handleResize();
    } else if (code == KEY_MOUSE) {
      handleMouse();
    } else if (auto it = functionKeys_.find(code); it != functionKeys_.end()) {
      deliverKey(it->second);
    }
    return true;
  }
  if (ch == 0x1B) {
    handleEscapePrefix();
    return true;
  }
  // wget_wch has decoded the locale's multibyte form (UTF-8) already.
  const char32_t c = static_cast<char32_t>(ch);
  const bool printable = c >= 0x20 && c != 0x7F;
  if (auto press = KeyForCharacter(c))
    deliverKey(*press, printable ? c : 0);
  else if (printable)
    deliverKey({0, 0}, c);
  return true;
}

// Escape arrives alone for the Escape key. Followed at once by more input it
// is Alt with the next key, or the start of a sequence that names no key,
// which is dropped rather than taken for Escape and a row of characters.
void TerminalBackend::handleEscapePrefix() {
  wint_t ch = 0;
  int result = wget_wch(stdscr, &ch);
  if (result == ERR) {
    deliverKey({VK_ESCAPE, 0});
    return;
  }
  if (result == KEY_CODE_YES) {
    if (auto it = functionKeys_.find(static_cast<int>(ch)); it != functionKeys_.end())
      deliverKey({it->second.vk, it->second.modifiers | kModAlt});
    return;
  }
  if (ch == '[' || ch == 'O') {
    // Parameters and intermediates up to the final character of the sequence.
    bool csi = ch == '[';
    for (int i = 0; i < 32 && wget_wch(stdscr, &ch) == OK; ++i) {
      if (!csi || (ch >= 0x40 && ch <= 0x7E)) break;
    }
    return;
  }
  if (auto press = KeyForCharacter(static_cast<char32_t>(ch)))
    deliverKey({press->vk, press->modifiers | kModAlt});
}

void TerminalBackend::handleResize() {
  // curses has taken the new size already; put every frame on the new screen.
  std::vector<std::pair<NativeHandle, Rect>> moved;
  for (auto& [handle, frame] : frames_) {
    Rect placed = PlaceFrame(frame.requested, columns(), rows());
    if (placed != frame.state.outer) {
      frame.state.outer = placed;
      moved.emplace_back(handle, placed);
    }
  }
  clearok(curscr, TRUE);
  dirty_ = true;
  for (const auto& [handle, outer] : moved)
    if (client_ != nullptr && frames_.count(handle) != 0) client_->onFrameConfigured(handle, outer);
}

void TerminalBackend::handleMouse() {
  MEVENT event;
  if (getmouse(&event) != OK) return;
  NativeHandle frame = activeFrame();
  if (!boxes_.empty() || frame == 0 || client_ == nullptr) return;
  int code = -1;
  if (event.bstate & BUTTON4_PRESSED) code = kSbLineUp;
#ifdef BUTTON5_PRESSED
  if (event.bstate & BUTTON5_PRESSED) code = kSbLineDown;
#endif
  if (code < 0) return;
  for (int i = 0; i < kWheelLines && frames_.count(frame) != 0; ++i)
    client_->onVScroll(frame, code, 0);
}

void TerminalBackend::deliverKey(KeyPress press, char32_t typed) {
  if (!boxes_.empty()) {
    bool closes = press.modifiers == 0 &&
                  (press.vk == VK_RETURN || press.vk == VK_SPACE || press.vk == VK_ESCAPE);
    if (closes) {
      boxes_.pop_back();
      dirty_ = true;
    }
    return;
  }
  NativeHandle frame = activeFrame();
  if (frame == 0 || client_ == nullptr) return;
  // A character with no key of its own (punctuation, letters beyond ASCII)
  // is typed alone.
  if (press.vk != 0) client_->onKey(frame, press.vk, press.modifiers);
  if (typed != 0 && frames_.count(frame) != 0) client_->onChar(frame, typed, press.vk != 0);
}

NativeHandle TerminalBackend::activeFrame() const {
  // The newest visible frame is the one on top.
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
    if (it->second.state.visible) return it->first;
  return frames_.empty() ? 0 : frames_.rbegin()->first;
}

}  // namespace orvela::platform::term
