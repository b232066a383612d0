/*
 * Keeps a document and its views linked, and closes the document down. AddView and RemoveView
 * change the list and the view's back pointer together, and losing the last view closes an
 * auto-deleting document. Closing destroys the frames first, then empties the document, and only
 * then leaves the template and queues the deletion.
 */
#include "framework/document.h"

#include <algorithm>

#include "framework/afx_session.h"
#include "framework/doc_template.h"
#include "framework/frame_wnd.h"
#include "framework/view.h"

IMPLEMENT_DYNAMIC(CDocument, CCmdTarget)

BEGIN_MESSAGE_MAP(CDocument, CCmdTarget)
END_MESSAGE_MAP()

CDocument::~CDocument() {
  for (CView* view : m_viewList) view->m_pDocument = nullptr;
  if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
}

void CDocument::SetTitle(LPCTSTR lpszTitle) {
  m_strTitle = lpszTitle ? lpszTitle : u"";
  UpdateFrameCounts();
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  // Destroying the frames removes the views; the document must outlive that.
  const BOOL autoDelete = m_bAutoDelete;
  // While the flag is clear, RemoveView of the last view does not call back into this method.
  m_bAutoDelete = FALSE;
  while (!m_viewList.empty()) {
    CView* view = m_viewList.front();
    CFrameWnd* frame = view->GetParentFrame();
    if (frame)
      frame->DestroyWindow();
    else
      view->DestroyWindow();
    // A view still at the front is taken out by hand, so the loop cannot stay on it.
    if (!m_viewList.empty() && m_viewList.front() == view) RemoveView(view);
  }
  m_bAutoDelete = autoDelete;
  DeleteContents();
  if (m_bAutoDelete) {
    if (m_pDocTemplate) m_pDocTemplate->RemoveDocument(this);
    // Cleared so that the destructor does not call RemoveDocument a second time.
    m_pDocTemplate = nullptr;
    afx::DeferDelete(this);
  }
}

void CDocument::UpdateFrameCounts() {
  for (CView* view : m_viewList)
    if (CFrameWnd* frame = view->GetParentFrame()) frame->DelayUpdateFrameTitle();
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, CObject* pHint) {
  // Loops over a copy, so an OnUpdate that adds or removes views does not upset it.
  for (CView* view : std::vector<CView*>(m_viewList))
    if (view != pSender) view->OnUpdate(pSender, lHint, pHint);
}

void CDocument::AddView(CView* pView) {
  if (std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end()) return;
  m_viewList.push_back(pView);
  pView->m_pDocument = this;
  UpdateFrameCounts();
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
  if (it == m_viewList.end()) return;
  m_viewList.erase(it);
  pView->m_pDocument = nullptr;
  if (m_viewList.empty() && m_bAutoDelete) OnCloseDocument();
}
