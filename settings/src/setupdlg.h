// CDlgSetup, "Настройка": a tree of entries on the left and, inside a frame
// on the right, one page at a time. A page changes nothing in storage until
// it is saved; leaving a page or closing the dialog with unsaved changes asks
// first.
#pragma once

#include <array>
#include <memory>

#include "booklrs.h"
#include "objprops.h"
#include "page.h"
#include "pages.h"

class CDlgSetup : public CFxDialog {
 public:
  explicit CDlgSetup(CWnd* parent);
  ~CDlgSetup() override;

  // Runs the dialog for the object (0: none); the dimension parameters page
  // reloads that object when the user discards its changes.
  INT_PTR RunModal(int objectId);

  bool IsChanged() override { return CFxDialog::IsChanged(); }
  // The "Сохранить" button is enabled exactly while a change is unsaved.
  void SetChanged(bool changed) override;

  // The page codes of the tree entries.
  enum PageCode {
    kUserInterface = 101,
    kFiles = 102,
    kObjectsLayers = 201,
    kSymbolsLayers = 202,
    kUserLayers = 203,
    kScaling = 899,
    kDimensions = 900,
  };
  void ShowPage(int pageCode);
  // Asks about unsaved changes (save or discard), then hides every page.
  void LeavePage();
  CFxSettingsProPage* CurrentPage() const { return m_current; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnTreeSelChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnSave();
  afx_msg void OnCloseButton();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The five pages in the order they are made (null before and after).
  std::array<CFxSettingsProPage*, 5> Pages() const;
  void CreatePages();
  void BuildPageTree();
  // Shows a page and makes it the current one.
  void Present(CFxSettingsProPage* page);
  bool AskToSave();
  // Saves the current page; what the registry could not store is told in a
  // box, keeps the page unsaved and fails the command that showed the dialog.
  void SaveCurrent();
  void ShowHelp();

  int m_objectId = 0;
  std::unique_ptr<CFxPageBooklrs> m_layers;
  std::unique_ptr<CFxPageUicom> m_userInterface;
  std::unique_ptr<CFxPageObjProps> m_dimensions;
  std::unique_ptr<CFxPageObjCommon> m_scaling;
  std::unique_ptr<CFxPageFiles> m_files;
  CFxSettingsProPage* m_current = nullptr;
  std::unique_ptr<CImageList> m_images;
  CButton m_save;
  CTreeCtrl m_tree;
  CStatic m_frame;
};
