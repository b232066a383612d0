// CDocument: the data side of a document/view pair. The program's document
// holds nothing; the class gives the title, the modified flag and the list of
// views.
#pragma once
#include <vector>

#include "framework/cmd_target.h"
#include "framework/string.h"

class CView;
class CDocTemplate;

class CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument() = default;
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  // Stores the title and has the frames refresh their captions.
  virtual void SetTitle(LPCTSTR lpszTitle);
  virtual BOOL OnNewDocument();
  virtual void DeleteContents() {}
  // Destroys the document's frames and then the document itself.
  virtual void OnCloseDocument();
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
  // Asks every frame that shows the document to refresh its caption.
  virtual void UpdateFrameCounts();
  void UpdateAllViews(CView* pSender, LPARAM lHint = 0, CObject* pHint = nullptr);

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  const std::vector<CView*>& GetViews() const { return m_viewList; }
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }

  CString m_strTitle;
  BOOL m_bModified = FALSE;
  BOOL m_bAutoDelete = TRUE;  // deleted when its last view goes
  CDocTemplate* m_pDocTemplate = nullptr;

  DECLARE_MESSAGE_MAP()

 protected:
  std::vector<CView*> m_viewList;
};
