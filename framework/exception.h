// The framework's exceptions. They are thrown by value and pass through the
// program's own code, which neither throws nor catches them.
#pragma once
#include "framework/object.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  ~CException() override = default;
};

// Thrown when an allocation made by the framework's containers fails.
class CMemoryException : public CException {
  DECLARE_DYNAMIC(CMemoryException)
};

[[noreturn]] void AfxThrowMemoryException();

// An allocator for the framework's containers: a failed allocation becomes the
// framework's memory exception rather than std::bad_alloc.
template <class T>
struct AfxAllocator {
  using value_type = T;
  AfxAllocator() noexcept = default;
  template <class U>
  AfxAllocator(const AfxAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) AfxThrowMemoryException();
    void* p = ::operator new(n * sizeof(T), std::nothrow);
    if (!p) AfxThrowMemoryException();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p); }
  template <class U>
  bool operator==(const AfxAllocator<U>&) const noexcept { return true; }
};
