// Jigs: the user drags an entity into place. drag() shows the prompt and
// reads one input; the jig's sampler takes it with acquirePoint or
// acquireAngle, update() applies it to the entity, and drag() answers the
// input's status (the table in docs/host.md).
#pragma once

#include <cstdint>
#include <string>

#include "host/database/dbmain.h"
#include "host/runtime/zcarray.h"

class ZcDbDimData;
typedef ZcArray<ZcDbDimData*> ZcDbDimDataPtrArray;

class KVX_PLATFORM_API ZcEdJig : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcEdJig);

  enum DragStatus {
    kNoChange = -6,  // the sampler saw the same input as before: nothing to update
    kNull = -5,      // Enter alone (only with kNullResponseAccepted)
    kCancel = -4,    // Esc, or the input ran out
    kNormal = 0,     // a point or an angle
  };
  enum UserInputControls {
    kGovernedByOrthoMode = 0x0001,
    kNullResponseAccepted = 0x0002,
    kDontEchoCancelForCtrlC = 0x0004,
    kDontUpdateLastPoint = 0x0008,
    kNoDwgLimitsChecking = 0x0010,
    kNoZeroResponseAccepted = 0x0020,
    kNoNegativeResponseAccepted = 0x0040,
    kAccept3dCoordinates = 0x0080,
    kAcceptMouseUpAsPoint = 0x0100,
    kAnyBlankTerminatesInput = 0x0200,
    kInitialBlankTerminatesInput = 0x0400,
  };
  enum CursorType {
    kNoSpecialCursor = -1,
    kCrosshair = 0,
    kRectCursor = 1,
    kRubberBand = 2,
    kNotRotated = 3,
    kTargetBox = 4,
    kRotatedCrosshair = 5,
    kCrosshairNoRotate = 6,
    kInvisible = 7,
    kEntitySelect = 8,
    kParallelogram = 9,
    kEntitySelectNoPersp = 10,
    kPkfirstOrGrips = 11,
  };

  ZcEdJig() = default;
  ~ZcEdJig() override;

  // Shows the prompt, reads one input through the sampler and applies it
  // with update(). Answers the input's status: kNormal for a point or an
  // angle (also when the sampler saw no change), kNull, kCancel, or what the
  // sampler answered otherwise.
  DragStatus drag();
  virtual DragStatus sampler();
  virtual bool update();
  virtual ZcDbEntity* entity() const;
  virtual ZcDbDimDataPtrArray* dimData(double dimScale);
  virtual Zcad::ErrorStatus setDimValue(const ZcDbDimData* dimData, double dimValue);

  // Appends entity() to the current space of the working drawing and answers
  // its id (null when that fails); the entity stays open for write.
  ZcDbObjectId append();

  // For the sampler: one input as a point, or as an angle (a number in the
  // drawing's angle units, or a point whose direction from the base point
  // gives the angle). Enter alone gives kNull with kNullResponseAccepted and
  // is asked again without it.
  DragStatus acquirePoint(ZcGePoint3d& point);
  DragStatus acquirePoint(ZcGePoint3d& point, const ZcGePoint3d& basePoint);
  DragStatus acquireAngle(double& angle);
  DragStatus acquireAngle(double& angle, const ZcGePoint3d& basePoint);

  const char* dispPrompt() const { return m_prompt.c_str(); }
  void setDispPrompt(const char* prompt) { m_prompt = prompt ? prompt : ""; }
  UserInputControls userInputControls() const { return m_controls; }
  void setUserInputControls(UserInputControls controls) { m_controls = controls; }
  CursorType specialCursorType() const { return m_cursor; }
  void setSpecialCursorType(CursorType cursor) { m_cursor = cursor; }

  // The drawing work (in the units of kvx::host::DrawBudget) that one update
  // brings to the screen's drawing of the dragged entity (docs/host.md).
  static constexpr int64_t kFrameUnits = 1000;

 private:
  DragStatus Acquire(bool angle, double& value, ZcGePoint3d& point, const ZcGePoint3d* basePoint);

  std::string m_prompt;
  UserInputControls m_controls = static_cast<UserInputControls>(0);
  CursorType m_cursor = kNoSpecialCursor;
  bool m_acquired = false;       // the current sample read an input
  DragStatus m_inputStatus = kNormal;
  // Draws entity() as the screen would, unless the work saved up does not
  // cover what it cost the last time (the screen skips that frame).
  void DrawFrame();
  int64_t m_frameCredit = 0;  // work saved up, below 0 after a costly frame
  int64_t m_frameCost = 0;    // what the last frame drawn cost
};
