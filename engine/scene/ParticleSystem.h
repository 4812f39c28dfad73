#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Vec2.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Node.h"

namespace engine {

class PlistDict;
class Texture2D;

// Emitter settings as the particle files give them (assets/FORMATS.md).
// Colours are 0..1 per channel, angles in degrees (0 right, 90 up), sizes in
// design units, times in seconds.
struct ParticleSettings {
  struct Color4F {
    float r = 0, g = 0, b = 0, a = 0;
  };
  int maxParticles = 0;
  float duration = -1;     // -1: emits until stopped
  float emissionRate = 0;  // particles per second
  float lifespan = 0, lifespanVariance = 0;
  float angle = 0, angleVariance = 0;
  float speed = 0, speedVariance = 0;
  Vec2 gravity;
  Vec2 sourcePositionVariance;
  float startSize = 0, startSizeVariance = 0;
  float finishSize = -1, finishSizeVariance = 0;  // finishSize -1: keep the start size
  Color4F startColor, startColorVariance, finishColor, finishColorVariance;
  float rotationStart = 0, rotationStartVariance = 0, rotationEnd = 0, rotationEndVariance = 0;
  bool blendAdditive = false;
  std::string textureFileName;  // as written in the file
};

// A particle emitter stepped by update(dt) while on stage. Particles move
// freely in world space: once emitted they stay where they are when the
// emitter (or its parents) moves. They are drawn as quads in world units
// (additive when the settings say so); the node's transform only places the
// emitter. Deterministic: each system has its own generator, seeded from a
// process-wide sequence unless setRandomSeed is called.
class ParticleSystem : public Node {
 public:
  // Reads a particle property list through FileUtils; the texture is the
  // file's textureFileName beside the plist, through the TextureCache. Null
  // plus a log line when the file is missing or malformed; a missing texture
  // only logs (the particles draw untextured until setTexture).
  static ParticleSystem* create(const std::string& plistFile);
  // `textureDirectory` is where textureFileName is looked for ("" for none).
  static ParticleSystem* createWithSettings(const ParticleSettings& settings, const std::string& textureDirectory = "");
  // Parses the file format's dictionary; false for values out of range
  // (a maxParticles below 1 or a negative lifespan).
  static bool parseSettings(const PlistDict& dict, ParticleSettings& out);

  bool initWithSettings(const ParticleSettings& settings, const std::string& textureDirectory);

  void setTexture(Texture2D* texture);
  Texture2D* getTexture() const { return texture_.get(); }
  const ParticleSettings& getSettings() const { return settings_; }
  void setBlendAdditive(bool additive) { settings_.blendAdditive = additive; }
  void setDuration(float duration) { settings_.duration = duration; }
  void setEmissionRate(float rate) { settings_.emissionRate = rate; }

  // Once a finite emission has ended and the last particle died, the system
  // removes itself from its parent (with cleanup).
  void setAutoRemoveOnFinish(bool autoRemove) { autoRemoveOnFinish_ = autoRemove; }
  bool isAutoRemoveOnFinish() const { return autoRemoveOnFinish_; }

  // Stops emitting; living particles run out their lives.
  void stopSystem();
  // Starts emitting again from the beginning and kills every living particle.
  void resetSystem();
  bool isActive() const { return active_; }
  size_t getParticleCount() const { return particles_.size(); }
  void setRandomSeed(uint32_t seed) { random_.seed(seed); }

  void update(float dt) override;
  void draw(DrawList& list, const AffineTransform& nodeToWorld) override;
  void onEnter() override;
  void onExit() override;

 protected:
  ParticleSystem() = default;

  struct Particle {
    Vec2 position;  // world
    Vec2 velocity;
    float r, g, b, a;
    float dr, dg, db, da;
    float size, deltaSize;
    float rotation, deltaRotation;
    float timeToLive;
  };

  void emitParticle(const Vec2& emitterWorld);
  float randomMinus1To1();

  ParticleSettings settings_;
  RefPtr<Texture2D> texture_;
  std::vector<Particle> particles_;
  std::mt19937 random_;
  bool active_ = true;
  bool autoRemoveOnFinish_ = false;
  float elapsed_ = 0;
  float emitCounter_ = 0;
};

}  // namespace engine
