/*
 * Imitates a turn by changing only the target's horizontal scale. The start records the width to
 * scale from, and each update multiplies it by the cosine of the current angle. The radius and x
 * angle are just carried along, so that clone() and reverse() can pass them on.
 */
#include "engine/actions/OrbitCamera.h"

#include <cmath>

#include "engine/scene/Node.h"

namespace engine {

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                                 float angleX, float deltaAngleX) {
  auto* action = new OrbitCamera();
  action->init(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX);
  action->autorelease();
  return action;
}

bool OrbitCamera::init(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ, float angleX,
                       float deltaAngleX) {
  ActionInterval::initWithDuration(duration);
  radius_ = radius;
  deltaRadius_ = deltaRadius;
  angleZ_ = angleZ;
  deltaAngleZ_ = deltaAngleZ;
  angleX_ = angleX;
  deltaAngleX_ = deltaAngleX;
  return true;
}

void OrbitCamera::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Read again at each start, so a node that starts with a horizontal scale of 0 stays at 0
  // whatever the angle.
  baseScaleX_ = target->getScaleX();
}

void OrbitCamera::update(float t) {
  if (!target_) return;
  const double degrees = static_cast<double>(angleZ_) + static_cast<double>(deltaAngleZ_) * static_cast<double>(t);
  double c = std::cos(degrees * 3.14159265358979323846 / 180.0);
  // Edge-on is exactly edge-on (cos 90 is 6e-17, not 0).
  if (std::fabs(c) < 1e-9) c = 0;
  // Between 90 and 270 degrees the cosine is negative, which mirrors the node; 180 gives
  // -baseScaleX_.
  target_->setScaleX(baseScaleX_ * static_cast<float>(c));
}

OrbitCamera* OrbitCamera::clone() const {
  return create(duration_, radius_, deltaRadius_, angleZ_, deltaAngleZ_, angleX_, deltaAngleX_);
}

OrbitCamera* OrbitCamera::reverse() const {
  // Begins where the forward run ends and negates the deltas: 270 turning by 90 becomes 360
  // turning by -90.
  return create(duration_, radius_ + deltaRadius_, -deltaRadius_, angleZ_ + deltaAngleZ_, -deltaAngleZ_,
                angleX_ + deltaAngleX_, -deltaAngleX_);
}

}  // namespace engine
