// The bytes a file is read into: its own, or a part of a block that someone
// else keeps, as the index's workers have theirs, made resident together
// before they start.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "framework/afx_types.h"

namespace orvela::textfile {

class ReadWindow {
 public:
  ReadWindow() = default;
  // Its bytes may be its own, which a copy would not point into.
  ReadWindow(const ReadWindow&) = delete;
  ReadWindow& operator=(const ReadWindow&) = delete;

  long long GetSize() const { return static_cast<long long>(m_size); }
  BYTE* GetData() { return m_data; }
  const BYTE* GetData() const { return m_data; }

  // Bytes of its own; what it held stays, as far as it reaches, and new
  // bytes are zero. The same size keeps the storage it has.
  void SetSize(std::size_t bytes) {
    if (bytes == m_size) return;
    if (m_data != m_own.data()) {
      std::vector<BYTE> own(bytes, 0);
      std::memcpy(own.data(), m_data, std::min(bytes, m_size));
      m_own.swap(own);
    } else {
      m_own.resize(bytes);
    }
    m_data = m_own.data();
    m_size = bytes;
  }
  // storage, of `bytes` bytes, which must outlive the window's use of it.
  void Borrow(BYTE* storage, std::size_t bytes) {
    std::vector<BYTE>().swap(m_own);
    m_data = storage;
    m_size = bytes;
  }

 private:
  std::vector<BYTE> m_own;
  BYTE* m_data = nullptr;
  std::size_t m_size = 0;
};

}  // namespace orvela::textfile
