#pragma once

#include "engine/actions/ActionInterval.h"

namespace engine {

// The card flip. We have no 3D camera: the orbit around the y axis is shown
// as the node's horizontal scale following cos(angle), so turning from 0 to
// 90 degrees narrows the node to an edge and 270 to 360 widens it back. The
// node's scale when the action starts is the base (full width); angles in
// degrees. Radius and the x angle do not change the picture and are kept for
// callers written against a real orbit.
class OrbitCamera : public ActionInterval {
 public:
  static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                             float angleX, float deltaAngleX);

  void startWithTarget(Node* target) override;
  void update(float t) override;
  OrbitCamera* clone() const override;
  OrbitCamera* reverse() const override;

 protected:
  OrbitCamera() = default;
  bool init(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
            float deltaAngleX);

  float radius_ = 1, deltaRadius_ = 0;
  float angleZ_ = 0, deltaAngleZ_ = 0;
  float angleX_ = 0, deltaAngleX_ = 0;
  float baseScaleX_ = 1;
};

}  // namespace engine
