// The X11 implementation of the window-system interface: it owns the
// connection, the fonts, the frames and the message boxes, and turns X events
// into calls of the framework's client (see event_table.cpp).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "platform/window_system.h"
#include "platform/x11/fonts.h"
#include "platform/x11/foreign_windows.h"
#include "platform/x11/frame_window.h"
#include "platform/x11/message_box.h"
#include "platform/x11/x_connection.h"

namespace orvela::platform::x11 {

class X11WindowSystem final : public WindowSystem {
 public:
  explicit X11WindowSystem(std::unique_ptr<XConnection> connection);
  ~X11WindowSystem() override;

  const char* name() const override { return "x11"; }
  void setClient(WindowSystemClient* client) override { client_ = client; }

  NativeHandle createFrame(const FrameState& state) override;
  Rect updateFrame(NativeHandle frame, const FrameState& state) override;
  void destroyFrame(NativeHandle frame) override;
  Size frameClientSize(NativeHandle frame, const Rect& outer, std::uint32_t style) override;
  int verticalScrollBarWidth() override;
  void updateView(NativeHandle frame, const ViewState& state) override;

  FontHandle createFont(const FontSpec& wanted) override;
  void destroyFont(FontHandle font) override;
  TextMetrics textMetrics(FontHandle font) override;
  Size textExtent(FontHandle font, std::u16string_view text) override;
  void paintView(NativeHandle frame, const ViewPaint& paint) override;

  std::uint64_t openMessageBox(NativeHandle owner, std::u16string_view caption,
                               std::u16string_view text, unsigned type) override;
  bool messageBoxOpen(std::uint64_t box) override;

  bool waitEvents(int timeoutMs) override;
  bool lost() const override { return x_->lost(); }
  std::uint32_t tickCount() override;
  void presentWhileBusy() override;

  NativeHandle findForeignWindow(std::u16string_view title) override;
  bool sendForeignMessage(NativeHandle window, std::uint32_t message, std::uint64_t wparam,
                          std::int64_t lparam) override;

  // The face a font handle stands for (tests and diagnostics).
  std::string fontFamily(FontHandle font) { return fonts_->matchedFamily(font); }

 private:
  // Event handlers, chosen by the table in event_table.cpp.
  void dispatch(XEvent& event);
  void onKeyPress(XEvent& event);
  void onButtonPress(XEvent& event);
  void onButtonRelease(XEvent& event);
  void onMotion(XEvent& event);
  void onExpose(XEvent& event);
  void onConfigure(XEvent& event);
  void onMap(XEvent& event);
  void onUnmap(XEvent& event);
  void onDestroy(XEvent& event);
  void onProperty(XEvent& event);
  void onClientMessage(XEvent& event);
  void onKeyboardMapping(XEvent& event);

  FrameWindow* frameOf(Window w);
  MessageBoxWindow* boxOf(Window w);
  MessageBoxWindow* activeBox();  // the newest open box: it takes the keys
  void deliver(Window frame, const ScrollBarTracker::Notifications& notifications);
  bool fireScrollRepeats();
  std::uint64_t nextScrollDeadline() const;  // kNoDeadline: none
  void finishBatch();

  std::unique_ptr<XConnection> x_;
  std::unique_ptr<FontStore> fonts_;
  ExtentsCache extents_;
  Window replyWindow_ = None;
  std::unique_ptr<ForeignWindows> foreign_;
  WindowSystemClient* client_ = nullptr;
  std::map<NativeHandle, std::unique_ptr<FrameWindow>> frames_;
  std::map<std::uint64_t, std::unique_ptr<MessageBoxWindow>> boxes_;
  std::uint64_t nextBox_ = 1;
  std::set<NativeHandle> configured_, exposed_;  // frames to report after an event batch
  // The host looked up last and when the wait for its answer must end: one
  // bound covers the look-up and the send that follows it.
  NativeHandle host_ = 0;
  std::uint64_t hostDeadline_ = 0;
};

}  // namespace orvela::platform::x11
