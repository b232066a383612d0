/*
 * Checks the framework's basic types on their own, with no application or window system running.
 * Two small classes, one creatable by name and one not, exercise the run-time class records that
 * the document template relies on. The string tests cover editing and lossless conversion from and
 * to UTF-8, and the array tests cover zero filling, growth and failed allocation.
 */
#include <gtest/gtest.h>

#include "framework/array.h"
#include "framework/string.h"

class CBase : public CObject {
  DECLARE_DYNCREATE(CBase)
};
// Declared DYNAMIC and not DYNCREATE, so its record has no factory and CreateObject must return
// null.
class CDerived : public CBase {
  DECLARE_DYNAMIC(CDerived)
};
IMPLEMENT_DYNCREATE(CBase, CObject)
IMPLEMENT_DYNAMIC(CDerived, CBase)

TEST(RuntimeClass, RecordsNameBaseAndCreation) {
  EXPECT_STREQ(RUNTIME_CLASS(CDerived)->m_lpszClassName, "CDerived");
  EXPECT_EQ(RUNTIME_CLASS(CDerived)->m_wSchema, 0xFFFFu);
  EXPECT_EQ(RUNTIME_CLASS(CDerived)->m_pBaseClass, RUNTIME_CLASS(CBase));
  EXPECT_EQ(RUNTIME_CLASS(CDerived)->CreateObject(), nullptr);
  CObject* o = RUNTIME_CLASS(CBase)->CreateObject();
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CBase)));
  EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(o->IsKindOf(RUNTIME_CLASS(CDerived)));
  // CreateObject allocates on the heap and the caller owns the result.
  delete o;
  CDerived d;
  EXPECT_TRUE(d.IsKindOf(RUNTIME_CLASS(CBase)));
  EXPECT_EQ(d.GetRuntimeClass(), RUNTIME_CLASS(CDerived));
}

TEST(CStringTest, EditingAndSearching) {
  CString s(u"Orvela.Document");
  EXPECT_EQ(s.GetLength(), 15);
  EXPECT_EQ(s.ReverseFind(u'.'), 6);
  EXPECT_EQ(s.Find(u"Doc"), 7);
  EXPECT_EQ(s.Left(6), CString(u"Orvela"));
  EXPECT_EQ(s.Mid(7), CString(u"Document"));
  EXPECT_EQ(s.Right(3), CString(u"ent"));
  EXPECT_EQ(s.CompareNoCase(u"ORVELA.document"), 0);
  EXPECT_NE(s.CompareNoCase(u"ORVELA.doc"), 0);
  CString t(u"a\rb\r");
  EXPECT_EQ(t.Remove(u'\r'), 2);
  EXPECT_EQ(t, CString(u"ab"));
  char16_t* buf = t.GetBuffer(8);
  buf[0] = u'x';
  // ReleaseBuffer without a length measures up to the terminator, so this zero is what makes the
  // new length 1.
  buf[1] = 0;
  t.ReleaseBuffer();
  EXPECT_EQ(t, CString(u"x"));
}

TEST(CStringTest, Utf8EdgesRoundTripAnyBytes) {
  const std::string raw = "caf\xC3\xA9 \xFF\xFE \xF0\x9F\x98\x80";
  CString s = CString::FromUtf8(raw);
  EXPECT_EQ(s.GetAt(3), u'\u00E9');
  // The é takes two bytes but one unit, which puts the space at 4 and byte 0xFF at 5. It is stored
  // as 0xDC00 + 0xFF = 0xDCFF, a lone low surrogate that valid UTF-8 never yields, so ToUtf8 can
  // restore the byte.
  EXPECT_EQ(s.GetAt(5), u'\xDCFF');  // an invalid byte is kept, escaped
  EXPECT_EQ(s.ToUtf8(), raw);
}

TEST(CArrayTest, SetSizeZeroFills) {
  CArray<BYTE, BYTE> a;
  a.SetSize(2048);
  EXPECT_EQ(a.GetSize(), 2048);
  EXPECT_EQ(a[2047], 0);
  a[5] = 7;
  a.SetSize(4096);
  EXPECT_EQ(a[5], 7);
  EXPECT_EQ(a[4095], 0);
}

TEST(CArrayTest, HugeAllocationRaisesMemoryException) {
  CArray<ULONGLONG, ULONGLONG> a;
  // 2^60 elements of 8 bytes are 2^63 bytes, more than can be allocated.
  volatile long long huge = 1LL << 60;  // not a constant the compiler can reason about
  EXPECT_THROW(a.SetSize(huge), CMemoryException);
}
