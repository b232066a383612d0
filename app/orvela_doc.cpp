#include "app/orvela_doc.h"

IMPLEMENT_DYNCREATE(COrvelaDoc, CDocument)

BEGIN_MESSAGE_MAP(COrvelaDoc, CDocument)
END_MESSAGE_MAP()

// The document's title stays empty whatever the framework assigns, so the
// frame keeps its own caption.
void COrvelaDoc::SetTitle(LPCTSTR /*lpszTitle*/) { CDocument::SetTitle(u""); }

BOOL COrvelaDoc::OnNewDocument() { return CDocument::OnNewDocument() ? TRUE : FALSE; }
