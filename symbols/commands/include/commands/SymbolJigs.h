// The placement jigs: the user drags a new symbol into place, each pick fixing
// one base point; a jig appends the entity to the drawing when its kind's
// input is complete (docs/symbol-module.md lists the rules per kind).
#pragma once

#include "host/host.h"
#include "symbols/KvxSymFrame.h"

class KvxSymSection;
class KvxSymBreak;
class KvxSymGradeLevel;
class KvxSymNote;
class KvxSymJNode;
class KvxSymAxis;
class KvxSymBound;
class KvxSymWeld;
class KvxSymTable;

// What every jig shares: the entity being placed (not owned), the last point
// the sampler accepted, the key of the base point being placed and the stage
// flag of the section and note jigs.
class FxSymbolJigFrame : public ZcEdJig {
 public:
  DragStatus sampler() override;
  ZcDbEntity* entity() const override { return m_entity; }

  // A drag status that places a point: a pick (and the "other" status that
  // some hosts report for it).
  static bool Accepted(int status) { return status == kNormal || status == kOther; }
  static constexpr int kOther = -1;

 protected:
  // The common frame of DragEntity: no entity or a start index of 0 take no
  // input; otherwise the kind's input runs and the entity is appended when it
  // answers true. The null id when nothing was appended.
  ZcDbObjectId Run(DWORD startIndex, const ZcString& prompt, KvxSymFrame* entity);
  // The kind's input loop; true when the entity is to be appended.
  virtual bool Input() = 0;
  // Takes an accepted point into the last point (some kinds take one coordinate).
  virtual void Accept(const ZcGePoint3d& point) { m_last = point; }
  // Tells the entity which point is edited, then drags. An ESC that does
  // not end the command shows what it did (EscGoesOn) instead of the host's
  // "*Cancel*".
  DragStatus DragPoint();
  // What an ESC at the point now dragged does when the input goes on after
  // it (a stage of the kind ends); null when ESC ends the command.
  virtual const char* EscGoesOn() { return nullptr; }

  KvxBasePointMap& Points() { return m_entity->GetBasePoints(); }
  DWORD LastKey() { return Points().empty() ? 0 : Points().rbegin()->first; }
  DWORD Count() { return static_cast<DWORD>(Points().size()); }
  // The point under `key` when there is one.
  ZcGePoint3d* Point(DWORD key);
  // Removes every base point whose key is not less than `key`, last first.
  void RemoveFrom(DWORD key);
  // Gives every base point after the current one the point `p`.
  void FollowAfterCurrent(const ZcGePoint3d& p);

  KvxSymFrame* m_entity = nullptr;
  ZcGePoint3d m_last;
  DWORD m_index = 0;
  bool m_stage = false;
};

// Node mark: one pick.
class FxSymbolNodeJig : public FxSymbolJigFrame {
 public:
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymJNode* entity);
  bool update() override;

 protected:
  bool Input() override;
};

// Axis grid: one pick, none for a fixed grid; a grid in explode state is
// not appended but comes back with its success flag set.
class FxSymbolAxisJig : public FxSymbolJigFrame {
 public:
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymAxis* entity);
  bool update() override;

 protected:
  bool Input() override;
};

// Boundary and weld: a polyline that grows with every pick.
class FxSymbolStripJig : public FxSymbolJigFrame {
 public:
  bool update() override;

 protected:
  explicit FxSymbolStripJig(bool boundary) : m_boundary(boundary) {}
  bool Input() override;

 private:
  bool m_boundary;
};

class FxSymbolBoundJig : public FxSymbolStripJig {
 public:
  FxSymbolBoundJig() : FxSymbolStripJig(true) {}
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymBound* entity);
};

class FxSymbolWeldJig : public FxSymbolStripJig {
 public:
  FxSymbolWeldJig() : FxSymbolStripJig(false) {}
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymWeld* entity);
};

// Section mark; a complex section (102) grows until ESC starts its final stage.
class FxSymbolJig : public FxSymbolJigFrame {
 public:
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymSection* entity);
  bool update() override;

 protected:
  bool Input() override;
  const char* EscGoesOn() override;
};

// Level mark; an outlined Z level mark (302) grows until ESC.
class FxSymbolGradeLvlJig : public FxSymbolJigFrame {
 public:
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymGradeLevel* entity);
  bool update() override;

 protected:
  bool Input() override;
  void Accept(const ZcGePoint3d& point) override;
};

// Break line: three picks, or two for a fixed break.
class FxSymbolBreakJig : public FxSymbolJigFrame {
 public:
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymBreak* entity);
  bool update() override;

 protected:
  bool Input() override;
};

// Leader note; a note of more than three points grows until ESC.
class FxSymbolNoteJig : public FxSymbolJigFrame {
 public:
  ZcDbObjectId DragEntity(DWORD startIndex, ZcString prompt, KvxSymNote* entity);
  bool update() override;

 protected:
  bool Input() override;
  void Accept(const ZcGePoint3d& point) override;
  const char* EscGoesOn() override;
};

// Table symbol: one pick sets its position (the lower left corner of its
// outline). No command runs it: the table placement stops before the drag.
class FxSymbolTableJig : public FxSymbolJigFrame {
 public:
  // The prompt of a table placement.
  static constexpr const char* kPrompt = "\n Укажите позицию объекта";

  // Shows the prompt and drags once; the table is appended only after a pick.
  ZcDbObjectId DragEntity(ZcString prompt, KvxSymTable* entity);
  ZcDbEntity* entity() const override;
  bool update() override;

 protected:
  bool Input() override { return drag() == kNormal; }

 private:
  KvxSymTable* m_table = nullptr;
};
