/*
 * Finds the handler for a message or command by walking message maps from the object's own class
 * towards CCmdTarget, whose empty map ends the chain. OnCmdMsg uses that search to run command
 * handlers.
 */
#include "framework/cmd_target.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, nullptr}};
const AFX_MSGMAP kCmdTargetMap = {nullptr, &kNoEntries[0]};

template <class Match>
const AFX_MSGMAP_ENTRY* FindInChain(const AFX_MSGMAP* map, Match match) {
  // The first match wins, so a derived class's entry hides its base's.
  for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn != nullptr; ++e)
      if (match(*e)) return e;
  return nullptr;
}

}  // namespace

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() { return &kCmdTargetMap; }
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
  // Command entries share this message number and differ only by id, so FindCommandEntry must look
  // them up.
  if (message == WM_COMMAND) return nullptr;
  return FindInChain(GetMessageMap(), [&](const AFX_MSGMAP_ENTRY& e) { return e.nMessage == message; });
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindCommandEntry(UINT nID) const {
  return FindInChain(GetMessageMap(), [&](const AFX_MSGMAP_ENTRY& e) {
    return e.nMessage == WM_COMMAND && e.nID == nID;
  });
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* /*pExtra*/, AFX_CMDHANDLERINFO* /*pHandlerInfo*/) {
  if (nCode != CN_COMMAND) return FALSE;
  const AFX_MSGMAP_ENTRY* e = FindCommandEntry(nID);
  if (!e) return FALSE;
  // ON_COMMAND thunks ignore both parameters.
  e->pfn(this, 0, 0);
  return TRUE;
}
