// CArray: a growable array with the classic interface. The program only ever
// sets sizes; growth beyond the size follows the standard library's rule.
#pragma once
#include <vector>

#include "framework/exception.h"
#include "framework/object.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;

  long long GetSize() const { return static_cast<long long>(m_data.size()); }
  long long GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty() ? TRUE : FALSE; }
  // New elements are value-initialised (zero bytes for BYTE arrays).
  void SetSize(long long newSize) {
    if (newSize < 0) newSize = 0;
    if (static_cast<unsigned long long>(newSize) > m_data.max_size()) AfxThrowMemoryException();
    m_data.resize(static_cast<std::size_t>(newSize));
  }
  void RemoveAll() { m_data.clear(); }

  TYPE& ElementAt(long long i) { return m_data[static_cast<std::size_t>(i)]; }
  const TYPE& GetAt(long long i) const { return m_data[static_cast<std::size_t>(i)]; }
  void SetAt(long long i, ARG_TYPE v) { m_data[static_cast<std::size_t>(i)] = v; }
  TYPE& operator[](long long i) { return ElementAt(i); }
  const TYPE& operator[](long long i) const { return GetAt(i); }
  TYPE* GetData() { return m_data.data(); }
  const TYPE* GetData() const { return m_data.data(); }
  long long Add(ARG_TYPE v) {
    m_data.push_back(v);
    return GetSize() - 1;
  }
  // Exchanges the elements of two arrays without copying them.
  void Swap(CArray& other) noexcept { m_data.swap(other.m_data); }

 private:
  std::vector<TYPE, AfxAllocator<TYPE>> m_data;
};
