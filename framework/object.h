// CObject and run-time class records: the framework creates documents, frames
// and views by their records, and code can ask an object what it is.
#pragma once
#include <cstddef>
#include <new>

#include "framework/afx_types.h"

class CObject;

// Records are initialised by position, so the field order must match both the initialiser in
// IMPLEMENT_RUNTIMECLASS_ and CObject's own record. The base links end with null at CObject.
struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                    // 0xFFFF: not serialisable
  CObject* (*m_pfnCreateObject)();   // null: not dynamically creatable
  const CRuntimeClass* m_pBaseClass;

  CObject* CreateObject() const;     // null when not creatable
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject {
 public:
  // CreateObject hands out a CObject pointer; deleting a derived object through it needs this
  // destructor to be virtual.
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  BOOL IsKindOf(const CRuntimeClass* pClass) const;

  static const CRuntimeClass classCObject;

 protected:
  // Construction and copying are protected, so a plain CObject can't be made or sliced out of a
  // derived object from outside.
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// Token pasting builds the member's name: RUNTIME_CLASS(CException) becomes
// &CException::classCException.
#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// The expansion ends in private:, so members declared after it are private until the next access
// specifier.
#define DECLARE_DYNAMIC(class_name)                           \
 public:                                                      \
  static const CRuntimeClass class##class_name;               \
  const CRuntimeClass* GetRuntimeClass() const override;      \
                                                              \
 private:

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
 public:                              \
  static CObject* CreateObject();     \
                                      \
 private:

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_name, schema, pfn)          \
  const CRuntimeClass class_name::class##class_name = {                      \
      #class_name, static_cast<int>(sizeof(class_name)), schema, pfn,        \
      RUNTIME_CLASS(base_name)};                                             \
  const CRuntimeClass* class_name::GetRuntimeClass() const {                 \
    return RUNTIME_CLASS(class_name);                                        \
  }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_name, 0xFFFF, nullptr)

// The class needs a default constructor. The object comes from new, and the caller owns it.
#define IMPLEMENT_DYNCREATE(class_name, base_name)                        \
  CObject* class_name::CreateObject() { return new class_name; }          \
  IMPLEMENT_RUNTIMECLASS_(class_name, base_name, 0xFFFF, class_name::CreateObject)
