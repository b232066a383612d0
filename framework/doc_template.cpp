/*
 * Builds a document, its frame and its view from runtime classes and ties them to a template.
 * OpenDocumentFile drives the sequence: close the old document, create the new one, create the
 * frame with a context naming the view class, set the title, call OnNewDocument, then do the
 * initial update. The single-document template tracks its document in m_pOnlyDoc, which
 * AddDocument and RemoveDocument keep in step with the document's back pointer.
 */
#include "framework/doc_template.h"

#include "framework/afx_session.h"
#include "framework/afxres.h"
#include "framework/document.h"
#include "framework/frame_wnd.h"
#include "framework/resources.h"
#include "framework/win_app.h"

IMPLEMENT_DYNAMIC(CDocTemplate, CCmdTarget)
IMPLEMENT_DYNAMIC(CSingleDocTemplate, CDocTemplate)

namespace {

// The default title of a new document when the template names none.
constexpr UINT kIdsUntitled = 0xF000;

}  // namespace

CDocTemplate::CDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                           const CRuntimeClass* pFrameClass, const CRuntimeClass* pViewClass)
    : m_nIDResource(nIDResource),
      m_pDocClass(pDocClass),
      m_pFrameClass(pFrameClass),
      m_pViewClass(pViewClass) {}

CDocTemplate::~CDocTemplate() = default;

void CDocTemplate::LoadTemplate() {
  // Loads once; later calls keep the strings already there.
  if (m_strDocStrings.IsEmpty()) AfxLoadString(m_nIDResource, m_strDocStrings);
}

// Picks the index-th part of the newline-separated strings. For "A\nB\nC", index 1 moves start to
// 2, finds the next newline at 3 and returns "B"; index 3 runs out of newlines and returns FALSE
// with rString empty.
BOOL CDocTemplate::GetDocString(CString& rString, DocStringIndex index) const {
  rString.Empty();
  int start = 0;
  for (int i = 0; i < index; ++i) {
    const int nl = m_strDocStrings.Find(u'\n', start);
    if (nl < 0) return FALSE;
    start = nl + 1;
  }
  const int end = m_strDocStrings.Find(u'\n', start);
  rString = end < 0 ? m_strDocStrings.Mid(start) : m_strDocStrings.Mid(start, end - start);
  return TRUE;
}

CDocument* CDocTemplate::CreateNewDocument() {
  if (!m_pDocClass) return nullptr;
  CObject* object = m_pDocClass->CreateObject();
  auto* doc = dynamic_cast<CDocument*>(object);
  if (!doc) {
    // The class created something other than a document, which nobody else owns yet.
    delete object;
    return nullptr;
  }
  AddDocument(doc);
  return doc;
}

CFrameWnd* CDocTemplate::CreateNewFrame(CDocument* pDoc, CFrameWnd* pOther) {
  // Lives on the stack, so the frame may use it only during LoadFrame.
  CCreateContext context;
  context.m_pCurrentFrame = pOther;
  context.m_pCurrentDoc = pDoc;
  context.m_pNewViewClass = m_pViewClass;
  context.m_pNewDocTemplate = this;
  if (!m_pFrameClass) return nullptr;
  CObject* object = m_pFrameClass->CreateObject();
  auto* frame = dynamic_cast<CFrameWnd*>(object);
  if (!frame) {
    delete object;
    return nullptr;
  }
  // A frame that cannot be created deletes itself (PostNcDestroy).
  if (!frame->LoadFrame(m_nIDResource, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, nullptr, &context))
    return nullptr;
  return frame;
}

void CDocTemplate::InitialUpdateFrame(CFrameWnd* pFrame, CDocument* pDoc, BOOL bMakeVisible) {
  pFrame->InitialUpdateFrame(pDoc, bMakeVisible);
}

void CDocTemplate::AddDocument(CDocument* pDoc) { pDoc->m_pDocTemplate = this; }

void CDocTemplate::RemoveDocument(CDocument* pDoc) {
  if (pDoc->m_pDocTemplate == this) pDoc->m_pDocTemplate = nullptr;
}

void CDocTemplate::CloseAllDocuments(BOOL /*bEndSession*/) {
  // GetDocuments returns a copy, so a document may remove itself from the template while closing.
  for (CDocument* doc : GetDocuments()) doc->OnCloseDocument();
}

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, const CRuntimeClass* pDocClass,
                                       const CRuntimeClass* pFrameClass,
                                       const CRuntimeClass* pViewClass)
    : CDocTemplate(nIDResource, pDocClass, pFrameClass, pViewClass) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (m_pOnlyDoc) {
    // Cleared first, so the document's destructor cannot reach back into this half-destroyed
    // template.
    m_pOnlyDoc->m_pDocTemplate = nullptr;
    delete m_pOnlyDoc;
  }
}

void CSingleDocTemplate::AddDocument(CDocument* pDoc) {
  CDocTemplate::AddDocument(pDoc);
  m_pOnlyDoc = pDoc;
}

void CSingleDocTemplate::RemoveDocument(CDocument* pDoc) {
  CDocTemplate::RemoveDocument(pDoc);
  // Another document may have taken the place already; then it stays.
  if (m_pOnlyDoc == pDoc) m_pOnlyDoc = nullptr;
}

std::vector<CDocument*> CSingleDocTemplate::GetDocuments() const {
  if (!m_pOnlyDoc) return {};
  return {m_pOnlyDoc};
}

void CSingleDocTemplate::SetDefaultTitle(CDocument* pDocument) {
  CString title;
  // Falls back from the template's own name to the string resource, then to the literal; an empty
  // string counts as missing.
  if (!GetDocString(title, docName) || title.IsEmpty()) {
    if (!AfxLoadString(kIdsUntitled, title) || title.IsEmpty()) title = u"Untitled";
  }
  pDocument->SetTitle(title);
}

CDocument* CSingleDocTemplate::OpenDocumentFile(LPCTSTR /*lpszPathName*/, BOOL bMakeVisible) {
  // One document at a time: the previous one goes first.
  if (m_pOnlyDoc) m_pOnlyDoc->OnCloseDocument();

  CDocument* doc = CreateNewDocument();
  if (!doc) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    return nullptr;
  }
  // Not deleted by a view that fails half-way; deleted below instead.
  const BOOL autoDelete = doc->m_bAutoDelete;
  // Set only around frame creation. It is restored before the result is checked, so both outcomes
  // continue with the document's own setting.
  doc->m_bAutoDelete = FALSE;
  CFrameWnd* frame = CreateNewFrame(doc, nullptr);
  doc->m_bAutoDelete = autoDelete;
  if (!frame) {
    AfxMessageBox(AFX_IDP_FAILED_TO_CREATE_DOC);
    // Unlinked before deletion, or m_pOnlyDoc would dangle and the template's destructor would
    // delete the document again.
    RemoveDocument(doc);
    afx::DeferDelete(doc);
    return nullptr;
  }

  SetDefaultTitle(doc);
  // Runs after the default title is set, so the document can replace that title here.
  if (!doc->OnNewDocument()) {
    frame->DestroyWindow();  // the document goes with its view
    return nullptr;
  }

  CWinApp* app = AfxGetApp();
  // Set only after OnNewDocument succeeds, so a frame destroyed above is not recorded here; an
  // existing main window is kept.
  if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
  InitialUpdateFrame(frame, doc, bMakeVisible);
  return doc;
}
