// The message a viewer sends to a host's top-level window on X11, and the
// reply it waits for. Both are ClientMessage events of format 32; every field
// travels as 32 bits (in the long slots of XClientMessageEvent.data.l).
// docs/X11_HOST_PROTOCOL.md describes this for host authors. Header-only and
// free of X headers, so that example hosts and tests can share it.
#pragma once
#include <array>
#include <cstdint>

namespace orvela::platform::x11 {

// Atom names: the message (sent to the host's window) and the reply (sent by
// the host to the reply window named in the message).
inline constexpr const char* kHostMessageAtom = "_ORVELA_HOST_MESSAGE";
inline constexpr const char* kHostReplyAtom = "_ORVELA_HOST_REPLY";
// How long the viewer waits for the reply.
inline constexpr int kHostReplyTimeoutMs = 5000;

struct HostMessage {
  std::uint32_t message = 0;  // e.g. 0x0400
  std::uint32_t wparam = 0;   // the first parameter, cut to 32 bits
  std::uint32_t lparam = 0;   // the second parameter, cut to 32 bits
  std::uint32_t serial = 0;   // repeated by the reply
  std::uint32_t replyWindow = 0;
};

struct HostReply {
  std::uint32_t serial = 0;
  std::uint32_t result = 0;  // the host's result (the viewer ignores it)
};

using ClientData = std::array<long, 5>;

inline ClientData EncodeHostMessage(const HostMessage& m) {
  return {static_cast<long>(m.message), static_cast<long>(m.wparam), static_cast<long>(m.lparam),
          static_cast<long>(m.serial), static_cast<long>(m.replyWindow)};
}

inline HostMessage DecodeHostMessage(const ClientData& d) {
  auto u32 = [](long v) { return static_cast<std::uint32_t>(static_cast<unsigned long>(v)); };
  return {u32(d[0]), u32(d[1]), u32(d[2]), u32(d[3]), u32(d[4])};
}

inline ClientData EncodeHostReply(const HostReply& r) {
  return {static_cast<long>(r.serial), static_cast<long>(r.result), 0, 0, 0};
}

inline HostReply DecodeHostReply(const ClientData& d) {
  auto u32 = [](long v) { return static_cast<std::uint32_t>(static_cast<unsigned long>(v)); };
  return {u32(d[0]), u32(d[1])};
}

}  // namespace orvela::platform::x11
