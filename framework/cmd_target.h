// Message maps and CCmdTarget. A message map is a static table of entries,
// each binding a window message (or a command id) to a member handler, chained
// to the table of the base class; dispatch walks the chain from the most
// derived class to CCmdTarget and calls the first entry that matches.
#pragma once
#include "framework/object.h"
#include "framework/win_defs.h"

class CCmdTarget;
class CScrollBar;

// An entry's handler: unpacks the message parameters and calls the member.
using AFX_MSGTHUNK = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND for command entries
  UINT nID;       // the command id; 0 for window messages
  AFX_MSGTHUNK pfn;  // null ends the table
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();  // null for CCmdTarget
  const AFX_MSGMAP_ENTRY* lpEntries;
};

struct AFX_CMDHANDLERINFO;

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  // Routes a command (nCode CN_COMMAND) to a handler of this object's map.
  // Returns whether one handled it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The first entry of this object's map chain for a window message (not a
  // command), or null.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;
  const AFX_MSGMAP_ENTRY* FindCommandEntry(UINT nID) const;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

#define DECLARE_MESSAGE_MAP()                            \
 protected:                                              \
  static const AFX_MSGMAP* GetThisMessageMap();          \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                 \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                            \
    using ThisClass [[maybe_unused]] = theClass;                                              \
    using TheBaseClass = baseClass;                                            \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                      \
  {0, 0, nullptr}};                                                            \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,      \
                                        &_messageEntries[0]};                  \
  return &messageMap;                                                          \
  }

// Entries. Each thunk is a captureless lambda written inside the class's own
// map function, so it may name the class's protected handlers.
#define ON_COMMAND(id, memberFxn)                                              \
  {WM_COMMAND, static_cast<UINT>(id),                                          \
   [](CCmdTarget* t_, WPARAM, LPARAM) -> LRESULT {                             \
     (static_cast<ThisClass*>(t_)->*(memberFxn))();                            \
     return 0;                                                                 \
   }},

// A handler LRESULT Fn(WPARAM, LPARAM) for any message.
#define ON_MESSAGE(message, memberFxn)                                         \
  {static_cast<UINT>(message), 0,                                              \
   [](CCmdTarget* t_, WPARAM w_, LPARAM l_) -> LRESULT {                       \
     return (static_cast<ThisClass*>(t_)->*(memberFxn))(w_, l_);               \
   }},

#define ON_WM_SIZE()                                                           \
  {WM_SIZE, 0,                                                                 \
   [](CCmdTarget* t_, WPARAM w_, LPARAM l_) -> LRESULT {                       \
     static_cast<ThisClass*>(t_)->OnSize(static_cast<UINT>(w_), LOWORD(static_cast<std::uint64_t>(l_)), \
                                         HIWORD(static_cast<std::uint64_t>(l_)));                       \
     return 0;                                                                 \
   }},

#define ON_WM_VSCROLL()                                                        \
  {WM_VSCROLL, 0,                                                              \
   [](CCmdTarget* t_, WPARAM w_, LPARAM) -> LRESULT {                          \
     /* the window's own scroll bar: no control */                             \
     static_cast<ThisClass*>(t_)->OnVScroll(LOWORD(w_), HIWORD(w_),            \
                                            static_cast<CScrollBar*>(nullptr)); \
     return 0;                                                                 \
   }},

#define ON_WM_TIMER()                                                          \
  {WM_TIMER, 0,                                                                \
   [](CCmdTarget* t_, WPARAM w_, LPARAM) -> LRESULT {                          \
     static_cast<ThisClass*>(t_)->OnTimer(static_cast<UINT_PTR>(w_));          \
     return 0;                                                                 \
   }},

#define ON_WM_DESTROY()                                                        \
  {WM_DESTROY, 0,                                                              \
   [](CCmdTarget* t_, WPARAM, LPARAM) -> LRESULT {                             \
     static_cast<ThisClass*>(t_)->OnDestroy();                                 \
     return 0;                                                                 \
   }},

#define ON_WM_CLOSE()                                                          \
  {WM_CLOSE, 0,                                                                \
   [](CCmdTarget* t_, WPARAM, LPARAM) -> LRESULT {                             \
     static_cast<ThisClass*>(t_)->OnClose();                                   \
     return 0;                                                                 \
   }},

#define ON_WM_PAINT()                                                          \
  {WM_PAINT, 0,                                                                \
   [](CCmdTarget* t_, WPARAM, LPARAM) -> LRESULT {                             \
     static_cast<ThisClass*>(t_)->OnPaint();                                   \
     return 0;                                                                 \
   }},

// Key messages: the virtual key (or, for WM_CHAR, the code point), the repeat
// count and the flags of the key's message.
#define ON_WM_KEYDOWN()                                                        \
  {WM_KEYDOWN, 0,                                                              \
   [](CCmdTarget* t_, WPARAM w_, LPARAM l_) -> LRESULT {                       \
     static_cast<ThisClass*>(t_)->OnKeyDown(static_cast<UINT>(w_), LOWORD(static_cast<std::uint64_t>(l_)), \
                                            HIWORD(static_cast<std::uint64_t>(l_)));                       \
     return 0;                                                                 \
   }},

#define ON_WM_CHAR()                                                           \
  {WM_CHAR, 0,                                                                 \
   [](CCmdTarget* t_, WPARAM w_, LPARAM l_) -> LRESULT {                       \
     static_cast<ThisClass*>(t_)->OnChar(static_cast<UINT>(w_), LOWORD(static_cast<std::uint64_t>(l_)), \
                                         HIWORD(static_cast<std::uint64_t>(l_)));                       \
     return 0;                                                                 \
   }},
