// The pages of the settings dialog whose values live in the registry under
// the maker key of the current user: the user interface (document font,
// rounding, hints), the paths of the three catalog databases, and the
// scaling of dimensions and symbols. Each loads its values when the dialog
// opens, tells the dialog of every edit and writes on Save only the values
// its user changed, so that what another run stored meanwhile stands. The
// other modules read these values at the moment of use.
#pragma once

#include "dialogs/numedit.h"
#include "page.h"

class CFxPageUicom : public CFxSettingsProPage {
 public:
  CFxPageUicom() : CFxSettingsProPage(12035) {}
  void Initialize() override;
  void Reload(int) override { Initialize(); }
  void Save() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnChooseFont();
  afx_msg void OnRoundzChanged();
  afx_msg void OnRoundzLevelChanged();
  afx_msg void OnRoundzSpin(NMHDR* hdr, LRESULT* result);
  afx_msg void OnRoundzLevelSpin(NMHDR* hdr, LRESULT* result);
  afx_msg void OnInfView();
  afx_msg void OnInfSym();
  DECLARE_MESSAGE_MAP()

 private:
  // A rounding moved by an arrow: the request's step taken off, shown.
  void Step(int& rounding, CEdit& edit, NMHDR* hdr, LRESULT* result);

  CString m_faceName;
  int m_roundz = 0;
  int m_roundzLevel = 0;
  bool m_infView = false;
  bool m_infSym = false;
  // The same as loaded or last stored: only a value changed since is written.
  CString m_loadedFaceName;
  int m_loadedRoundz = 0;
  int m_loadedRoundzLevel = 0;
  bool m_loadedInfView = false;
  bool m_loadedInfSym = false;
  CEdit m_fontEdit;
  CEdit m_roundzEdit;
  CEdit m_roundzLevelEdit;
  CSpinButtonCtrl m_roundzSpin;
  CSpinButtonCtrl m_roundzLevelSpin;
  CButton m_infViewCheck;
  CButton m_infSymCheck;
};

class CFxPageFiles : public CFxSettingsProPage {
 public:
  CFxPageFiles() : CFxSettingsProPage(12036) {}
  void Initialize() override;
  void Reload(int) override { Initialize(); }
  void Save() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnArmChanged();
  afx_msg void OnGbasesChanged();
  afx_msg void OnUsdbChanged();
  afx_msg void OnBrowseArm();
  afx_msg void OnBrowseGbases();
  afx_msg void OnBrowseUsdb();
  DECLARE_MESSAGE_MAP()

 private:
  // The folder the user picks, with the database's file name behind it,
  // becomes the edit's text; Cancel changes nothing.
  void Browse(CEdit& edit, const char* title, const char* fileName);

  CString m_arm;
  CString m_gbases;
  CString m_usdb;
  // The paths as loaded or last stored.
  CString m_loadedPaths[3];
  CEdit m_armEdit;
  CEdit m_gbasesEdit;
  CEdit m_usdbEdit;
};

class CFxPageObjCommon : public CFxSettingsProPage {
 public:
  CFxPageObjCommon();
  void LoadValues() override;
  void Initialize() override { LoadValues(); }
  void Reload(int) override { LoadValues(); }
  void Save() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnByDimscale();
  afx_msg void OnByOwnScale();
  afx_msg void OnDimscaleChanged();
  afx_msg void OnObjectScaleChanged();
  afx_msg void OnSymbolScaleChanged();
  DECLARE_MESSAGE_MAP()

 private:
  bool m_byDimscale = false;
  double m_dimscale = 1.0;
  double m_objectScale = 1.0;
  double m_symbolScale = 1.0;
  // The three scales as loaded or last stored: only a changed one is
  // written, and a scale of 0 the user did not type is no reason to refuse
  // the others.
  double m_loaded[3] = {1.0, 1.0, 1.0};
  // A scale shown in place of a missing or unreadable one (the field
  // above's, or 0), and whether the user typed in its field since the load:
  // typed, it is stored even as the same number, since its readers take
  // another for a missing scale.
  bool m_standIn[3] = {};
  bool m_typed[3] = {};
  bool m_loadedByDimscale = false;
  CButton m_byDimscaleRadio;
  CButton m_byOwnScaleRadio;
  CNumEdit m_dimscaleEdit;
  CNumEdit m_objectScaleEdit;
  CNumEdit m_symbolScaleEdit;
};
