// COrvelaDoc: holds nothing; the view reads the file through the application.
#pragma once
#include "framework/afxwin.h"

class COrvelaDoc : public CDocument {
 protected:
  COrvelaDoc() = default;
  DECLARE_DYNCREATE(COrvelaDoc)

 public:
  ~COrvelaDoc() override = default;
  void SetTitle(LPCTSTR lpszTitle) override;
  BOOL OnNewDocument() override;

  DECLARE_MESSAGE_MAP()
};
