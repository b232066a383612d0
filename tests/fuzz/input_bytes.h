// Takes the parts of a fuzz input in turn: numbers from its end, so that the
// bytes at its front stay the file or text under test, and the rest whole.
// Missing bytes read as 0, so every input is a valid one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvela::fuzz {

class InputBytes {
 public:
  InputBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_end(size) {}

  std::uint8_t byte() { return m_end > m_begin ? m_data[--m_end] : 0; }
  std::uint16_t u16() {
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | (std::uint32_t{u16()} << 16);
  }
  // A number in [lo, hi].
  std::uint32_t range(std::uint32_t lo, std::uint32_t hi) {
    const std::uint64_t span = std::uint64_t{hi} - lo + 1;
    return static_cast<std::uint32_t>(lo + (span > 0xFFFF ? u32() : u16()) % span);
  }
  // A string from the front: its length first (from the end), at most most.
  std::string text(std::size_t most) {
    std::size_t n = range(0, static_cast<std::uint32_t>(most));
    n = n < m_end - m_begin ? n : m_end - m_begin;
    std::string s(reinterpret_cast<const char*>(m_data + m_begin), n);
    m_begin += n;
    return s;
  }
  std::vector<std::uint8_t> rest() {
    std::vector<std::uint8_t> v(m_data + m_begin, m_data + m_end);
    m_begin = m_end;
    return v;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_begin = 0;
  std::size_t m_end;
};

}  // namespace orvela::fuzz
